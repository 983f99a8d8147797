#pragma once
// The environment a helper is started with: the entries that carry a Sandbox to it, and, when it is
// confined, the short list of the parent's variables it gets.

#include <expected>
#include <string>
#include <vector>

#include "process.hpp"
#include "tidewell/client/sandbox.hpp"

namespace tidewell_vsthost::client {

// "TIDEWELL_SANDBOX=on", "TIDEWELL_SANDBOX_READ=/a:/b", …; none for `inherit`. The reason when a
// path cannot be given.
std::expected<std::vector<std::string>, std::string> sandbox_environment(const Sandbox& sandbox);

// Fills `plan`'s environment for a helper: the sandbox's entries, and, when it confines, only the
// allowed variables of the parent's, the X display's when `editor`, and the sandbox's own list. The
// reason when a path cannot be given.
std::expected<void, std::string> helper_environment(const Sandbox& sandbox, bool editor, SpawnPlan& plan);

}  // namespace tidewell_vsthost::client
