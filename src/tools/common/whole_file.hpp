#pragma once
// Reading a whole file into memory, with a failure to read told apart from a file that isn't there
// (a folder where a file should be, an input/output error) instead of thrown. Any thread.

#include <expected>
#include <filesystem>
#include <string>

namespace tidewell_vsthost::tools {

enum class ReadFailure {
  cannot_open,  // missing, not permitted
  cannot_read,  // opened, but reading failed (a folder, an I/O error)
};

// The file's bytes, or why there are none.
std::expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path);

}  // namespace tidewell_vsthost::tools
