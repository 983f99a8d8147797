#pragma once
// The line a sandboxed `run` writes on standard error before its first frame, naming the walls that
// are up: the prefix below, then their description ("namespaces (user, network, mount, IPC); …").
// Parents read it from the helper's errors and keep it rather than pass it on.

#include <string_view>

namespace tidewell_vsthost::proto {

inline constexpr std::string_view SANDBOX_LINE = "tidewell-vst: sandbox: ";

}  // namespace tidewell_vsthost::proto
