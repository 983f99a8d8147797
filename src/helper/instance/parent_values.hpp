#pragma once
// ParentValues: the latest value of each parameter the parent changed through a block's points,
// on its way to the controller, which gets it on the main thread through setParamNormalized so that
// the editor and a later state agree with the processor. Such values are the parent's own: never an
// edit, never a change notice. Shared by the Instance and whoever delivers them; holds the controller
// borrowed (see close()).

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "vst3/component.hpp"

namespace tidewell_vsthost::helper::instance {

class ParentValues {
 public:
  explicit ParentValues(vst3::IEditController* controller);

  // Serving thread: remembers the value; a later one for the same id replaces it. Allocates only when
  // an id is seen for the first time beyond the room reserved. Never waits for the main thread.
  void put(vst3::ParamID id, vst3::ParamValue value);

  // Any thread: whether values wait to be delivered.
  bool pending() const noexcept { return pending_flag_.load(std::memory_order_acquire); }

  // Main thread: gives the controller what waits, in the order the ids were first changed.
  void deliver();

  // Main thread, at teardown, before the controller is terminated: nothing reaches it after this.
  void close() noexcept;

 private:
  vst3::IEditController* controller_;  // borrowed from the Instance; used on the main thread until close()
  std::mutex mutex_;                    // guards pending_ and closed_, held only to copy a value in or swap
  std::vector<std::pair<vst3::ParamID, vst3::ParamValue>> pending_;
  std::vector<std::pair<vst3::ParamID, vst3::ParamValue>> delivering_;  // main thread only
  std::atomic<bool> pending_flag_ = false;
  bool closed_ = false;
};

}  // namespace tidewell_vsthost::helper::instance
