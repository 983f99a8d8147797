#include "helper/window/meters.hpp"

#include <utility>

namespace tidewell_vsthost::helper::window {

platform::RepeatingTimer pull_meters(const instance::Instance& instance) {
  auto outputs = instance.output_values();
  auto parents = instance.parent_values();
  if (!outputs || !parents) return {};
  const auto pull = [outputs = std::move(outputs), parents = std::move(parents)] {
    parents->deliver();
    outputs->deliver();
  };
  // At once: the editor shows the latest readings as it appears, not one tick later.
  pull();
  return platform::RepeatingTimer(METER_INTERVAL, pull);
}

}  // namespace tidewell_vsthost::helper::window
