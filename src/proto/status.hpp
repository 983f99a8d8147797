#pragma once
// The helper's exit statuses, as a parent reads them from its wait status. Constants only.

namespace tidewell_vsthost::proto {

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_FAILED = 1;    // the bundle did not load, no instance, or a probe's access failed
inline constexpr int STATUS_USAGE = 2;     // unknown command, missing arguments, numbers that do not parse
inline constexpr int STATUS_NOT_UTF8 = 101;  // an argument is not valid UTF-8

}  // namespace tidewell_vsthost::proto
