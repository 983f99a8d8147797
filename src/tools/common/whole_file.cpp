#include "tools/common/whole_file.hpp"

#include <fstream>
#include <ios>
#include <iterator>

namespace tidewell_vsthost::tools {

std::expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(ReadFailure::cannot_open);
  // The stream buffer reports a failed read(2) (EISDIR for a folder) by throwing, whatever the
  // stream's exception mask says.
  try {
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::unexpected(ReadFailure::cannot_read);
    return bytes;
  } catch (const std::ios_base::failure&) {
    return std::unexpected(ReadFailure::cannot_read);
  }
}

}  // namespace tidewell_vsthost::tools
