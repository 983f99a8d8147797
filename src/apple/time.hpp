#pragma once
// The uptime clock: nanoseconds since boot, monotonic, not counting the time the computer sleeps and
// never adjusted (macOS 10.12 and later).

#include <time.h>

#include <cstdint>

namespace tidewell_vsthost::apple {

// The clock id CLOCK_UPTIME_RAW.
inline constexpr int UPTIME_RAW_CLOCK = 8;

extern "C" {

// Any thread. Declared with the system's own clockid_t, as the system declares it.
std::uint64_t clock_gettime_nsec_np(clockid_t clock);

}  // extern "C"

}  // namespace tidewell_vsthost::apple
