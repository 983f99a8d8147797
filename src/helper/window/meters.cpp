#include "helper/window/meters.hpp"

#include <utility>

namespace tidewell_vsthost::helper::window {

platform::RepeatingTimer pull_meters(std::shared_ptr<instance::OutputValues> values) {
  // At once: the editor shows the latest readings as it appears, not one tick later.
  values->deliver();
  return platform::RepeatingTimer(METER_INTERVAL, [values = std::move(values)] { values->deliver(); });
}

}  // namespace tidewell_vsthost::helper::window
