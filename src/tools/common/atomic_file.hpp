#pragma once
// Writing a file so that readers see the old whole file or the new whole file, never part of one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell_vsthost::tools {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`
// (making the folder when missing). The reason when it could not; no temporary file is left then.
std::optional<std::string> write_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tidewell_vsthost::tools
