// The Linux uptime clock: CLOCK_MONOTONIC, which does not count time spent in suspend.

#include <time.h>

#include <cstdlib>

#include "platform/clock.hpp"

namespace tidewell_vsthost::platform {

UptimeClock::time_point UptimeClock::now() noexcept {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) std::abort();  // cannot fail with a valid clock id
  return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace tidewell_vsthost::platform
