#pragma once
// The environment entries that carry a Sandbox to the helper.

#include <expected>
#include <string>
#include <vector>

#include "tidewell/client/sandbox.hpp"

namespace tidewell_vsthost::client {

// "TIDEWELL_SANDBOX=on", "TIDEWELL_SANDBOX_READ=/a:/b", …; none for `inherit`. The reason when a
// path cannot be given.
std::expected<std::vector<std::string>, std::string> sandbox_environment(const Sandbox& sandbox);

}  // namespace tidewell_vsthost::client
