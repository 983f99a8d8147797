#include "helper/instance/parent_values.hpp"

#include <algorithm>

namespace tidewell_vsthost::helper::instance {
namespace {

// Room for the parameters a parent typically automates before a first-seen id allocates.
constexpr std::size_t RESERVED = 64;

}  // namespace

ParentValues::ParentValues(vst3::IEditController* controller) : controller_(controller) {
  pending_.reserve(RESERVED);
  delivering_.reserve(RESERVED);
}

void ParentValues::put(vst3::ParamID id, vst3::ParamValue value) {
  std::lock_guard lock(mutex_);
  const auto known = std::find_if(pending_.begin(), pending_.end(), [id](const auto& entry) { return entry.first == id; });
  if (known != pending_.end()) {
    known->second = value;
  } else {
    pending_.emplace_back(id, value);
  }
  pending_flag_.store(true, std::memory_order_release);
}

void ParentValues::close() noexcept {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void ParentValues::deliver() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    pending_flag_.store(false, std::memory_order_relaxed);
    delivering_.swap(pending_);  // both keep their storage
  }
  // Without the lock: the controller may take its time, and the serving thread must not wait for it.
  // close() runs on this thread too, so the controller cannot be torn down meanwhile.
  for (const auto& [id, value] : delivering_) (void)controller_->setParamNormalized(id, value);
  delivering_.clear();
}

}  // namespace tidewell_vsthost::helper::instance
