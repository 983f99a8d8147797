#include "helper/instance/output_values.hpp"

#include <algorithm>

namespace tidewell_vsthost::helper::instance {

OutputValues::OutputValues(vst3::IEditController* controller, std::size_t capacity)
    : controller_(controller), slots_(new Slot[std::max<std::size_t>(capacity, 1)]),
      capacity_(std::max<std::size_t>(capacity, 1)) {}

void OutputValues::put(vst3::ParamID id, vst3::ParamValue value) noexcept {
  const std::size_t used = used_.load(std::memory_order_relaxed);  // only this thread changes it
  std::size_t at = 0;
  while (at < used && slots_[at].id.load(std::memory_order_relaxed) != id) ++at;
  if (at == used) {
    if (used == capacity_) return;
    slots_[at].id.store(id, std::memory_order_relaxed);
    used_.store(used + 1, std::memory_order_release);  // publishes the id
  }
  slots_[at].value.store(value, std::memory_order_relaxed);
  slots_[at].fresh.store(true, std::memory_order_release);  // publishes the value
}

void OutputValues::deliver() {
  if (controller_ == nullptr) return;
  const std::size_t used = used_.load(std::memory_order_acquire);
  for (std::size_t at = 0; at < used; ++at) {
    Slot& slot = slots_[at];
    // Taken before the value is read: a value stored meanwhile marks the slot fresh again, and the
    // next delivery brings it.
    if (!slot.fresh.exchange(false, std::memory_order_acquire)) continue;
    (void)controller_->setParamNormalized(slot.id.load(std::memory_order_relaxed),
                                          slot.value.load(std::memory_order_relaxed));
  }
}

}  // namespace tidewell_vsthost::helper::instance
