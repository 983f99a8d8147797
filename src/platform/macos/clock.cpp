// The macOS uptime clock: CLOCK_UPTIME_RAW in nanoseconds, which stops while the computer sleeps, so
// a deadline is not used up by a sleep.

#include "platform/clock.hpp"

#include "apple/time.hpp"

namespace tidewell_vsthost::platform {

UptimeClock::time_point UptimeClock::now() noexcept {
  const std::uint64_t nanoseconds = apple::clock_gettime_nsec_np(static_cast<clockid_t>(apple::UPTIME_RAW_CLOCK));
  return time_point(duration(static_cast<rep>(nanoseconds)));
}

}  // namespace tidewell_vsthost::platform
