#pragma once
// The command words a parent starts the helper with (its first argument). Constants only.

#include <string_view>

namespace tidewell_vsthost::proto {

// `scan <bundle>`: one scan line per class, then exit.
inline constexpr std::string_view COMMAND_SCAN = "scan";
// `run <bundle> <class id> <rate> <max block>`: serve one instance over standard input and output.
inline constexpr std::string_view COMMAND_RUN = "run";
// `probe <kind> <target>`: try one access from inside the sandbox (for checking its walls).
inline constexpr std::string_view COMMAND_PROBE = "probe";

}  // namespace tidewell_vsthost::proto
