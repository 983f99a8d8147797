#pragma once
// The sandbox as the two processes agree on it. The parent asks for it through the helper's
// environment, the variables below; the helper names the walls it put up in one line on standard
// error.

#include <string_view>
#include <vector>

namespace tidewell_vsthost::proto {

// The line a sandboxed `run` writes on standard error before its first frame, naming the walls that
// are up: the prefix below, then their description ("namespaces (user, network, mount, IPC); …").
// Parents read it from the helper's errors and keep it rather than pass it on.
inline constexpr std::string_view SANDBOX_LINE = "tidewell-vst: sandbox: ";

// The variables' names are C strings, for getenv; every one begins with SANDBOX's, and a confined
// helper gets all of them from its parent.
// Unset, empty or SANDBOX_OFF: no sandbox; SANDBOX_ON: what the kernel offers; SANDBOX_STRICT: refuse
// to start without file and network confinement.
inline constexpr char SANDBOX[] = "TIDEWELL_SANDBOX";
inline constexpr std::string_view SANDBOX_OFF = "off";
inline constexpr std::string_view SANDBOX_ON = "on";
inline constexpr std::string_view SANDBOX_STRICT = "strict";
// Paths also readable, and also readable and writable: a list (see path_list).
inline constexpr char SANDBOX_READ[] = "TIDEWELL_SANDBOX_READ";
inline constexpr char SANDBOX_WRITE[] = "TIDEWELL_SANDBOX_WRITE";
// With strict: the least Landlock ABI taken.
inline constexpr char SANDBOX_ABI[] = "TIDEWELL_SANDBOX_ABI";
// "off": no namespaces; "on" (the default): where the system allows them.
inline constexpr char SANDBOX_NAMESPACES[] = "TIDEWELL_SANDBOX_NAMESPACES";
// Read by `tidewell` only: names of the person's variables a confined helper gets too (a list).
inline constexpr char SANDBOX_ENV[] = "TIDEWELL_SANDBOX_ENV";

// What separates the entries of a list variable; an entry cannot hold it.
inline constexpr char LIST_SEPARATOR = ':';

// The entries of a list variable's value, in order, empty ones left out. They point into `list`.
std::vector<std::string_view> path_list(std::string_view list);

}  // namespace tidewell_vsthost::proto
