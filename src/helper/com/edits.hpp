#pragma once
// SharedEdits: the edit list (parameter id, normalized value) in report order, behind one mutex held
// only for one append or one take. Shared (std::shared_ptr) by the Instance and the Handler.

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace tidewell_vsthost::helper::com {

using Edit = std::pair<std::uint32_t, double>;

class SharedEdits {
 public:
  // Any thread; never calls into a plug-in while holding the lock.
  void append(std::uint32_t id, double value) {
    std::lock_guard lock(mutex_);
    list_.emplace_back(id, value);
  }

  // Any thread (the serving thread, once per block): the whole list, leaving it empty.
  std::vector<Edit> take() {
    std::vector<Edit> taken;
    std::lock_guard lock(mutex_);
    taken.swap(list_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<Edit> list_;
};

}  // namespace tidewell_vsthost::helper::com
