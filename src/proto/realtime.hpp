#pragma once
// The real-time request a parent hands the helper through its environment: REALTIME set to
// REALTIME_OFF, or to a priority from LOWEST_PRIORITY to HIGHEST_PRIORITY for its serving thread.
// Constants only.

#include <string_view>

namespace tidewell_vsthost::proto {

inline constexpr char REALTIME[] = "TIDEWELL_REALTIME";  // a C string, for getenv
inline constexpr std::string_view REALTIME_OFF = "off";
inline constexpr int LOWEST_PRIORITY = 1;
inline constexpr int HIGHEST_PRIORITY = 99;

}  // namespace tidewell_vsthost::proto
