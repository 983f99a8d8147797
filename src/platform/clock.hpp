#pragma once
// The clock that deadlines are measured on: monotonic, and not counting the time the computer
// sleeps (macOS: the uptime clock; Linux: CLOCK_MONOTONIC, which stops during suspend too).

#include <chrono>
#include <cstdint>

namespace tidewell_vsthost::platform {

// UptimeClock: a std::chrono clock reading the platform's uptime, for deadlines between threads.
// A stateless type: nothing to own; now() may be called on any thread.
struct UptimeClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<UptimeClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
};

}  // namespace tidewell_vsthost::platform
