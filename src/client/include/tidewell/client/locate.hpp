#pragma once
// Finding the helper program: an explicit path when the parent gives one, else `tidewell-vst` in the
// calling program's folder, else in `../libexec/tidewell/` from there (the installed layout).

#include <filesystem>

#include "tidewell/client/failure.hpp"

namespace tidewell_vsthost::client {

inline constexpr const char* HELPER_NAME = "tidewell-vst";

// The helper's path, or a Failure (not_started) naming the places looked at.
Result<std::filesystem::path> find_helper(const std::filesystem::path& explicit_path = {});

// The same search around `program` instead of the calling program.
Result<std::filesystem::path> find_helper_near(const std::filesystem::path& program);

}  // namespace tidewell_vsthost::client
