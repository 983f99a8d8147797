#include "helper/instance/output_values.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::instance {
namespace {

// Room for the output parameters of a typical plug-in before a first-seen id allocates.
constexpr std::size_t RESERVED = 32;

}  // namespace

OutputValues::OutputValues(vst3::IEditController* controller) : controller_(controller) {
  pending_.reserve(RESERVED);
  delivering_.reserve(RESERVED);
}

void OutputValues::put(vst3::ParamID id, vst3::ParamValue value) {
  std::lock_guard lock(mutex_);
  const auto known = std::find_if(pending_.begin(), pending_.end(), [id](const auto& entry) { return entry.first == id; });
  if (known != pending_.end()) {
    known->second = value;
  } else {
    pending_.emplace_back(id, value);
  }
}

void OutputValues::send() {
  {
    std::lock_guard lock(mutex_);
    if (posted_ || closed_ || pending_.empty()) return;
    posted_ = true;
  }
  platform::dispatch_async([self = shared_from_this()] { self->deliver(); });
}

void OutputValues::close() noexcept {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void OutputValues::deliver() {
  {
    std::lock_guard lock(mutex_);
    posted_ = false;
    if (closed_) return;
    delivering_.swap(pending_);  // both keep their storage
  }
  // Without the lock: the controller may take its time, and the serving thread must not wait for it.
  // close() runs on this thread too, so the controller cannot be torn down meanwhile.
  for (const auto& [id, value] : delivering_) (void)controller_->setParamNormalized(id, value);
  delivering_.clear();
}

}  // namespace tidewell_vsthost::helper::instance
