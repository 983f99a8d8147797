#pragma once
// The library file inside a Linux VST 3 bundle, whose size and age tell whether the bundle changed.

#include <filesystem>
#include <optional>

namespace tidewell_vsthost::tools {

// <bundle>/Contents/x86_64-linux/<stem>.so, else the first regular file there (by name); nothing when
// the bundle has neither.
std::optional<std::filesystem::path> library_of(const std::filesystem::path& bundle);

}  // namespace tidewell_vsthost::tools
