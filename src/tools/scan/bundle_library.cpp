/*
 * Finds a bundle's library by its expected name, falling back to a listing of the same folder.
 */
#include "tools/scan/bundle_library.hpp"

#include <algorithm>
#include <vector>

namespace tidewell_vsthost::tools {
namespace fs = std::filesystem;

std::optional<fs::path> library_of(const fs::path& bundle) {
  const fs::path folder = bundle / "Contents" / "x86_64-linux";
  std::error_code error;
  const fs::path named = folder / (bundle.stem().string() + ".so");
  if (fs::is_regular_file(named, error)) return named;
  std::vector<fs::path> files;
  // With an error code nothing throws: a missing or unreadable folder ends the loop.
  for (fs::directory_iterator walk(folder, error), end; !error && walk != end; walk.increment(error)) {
    if (walk->is_regular_file(error)) files.push_back(walk->path());
  }
  if (files.empty()) return std::nullopt;
  // Directory order is unspecified; taking the smallest path makes the choice repeatable.
  return *std::min_element(files.begin(), files.end());
}

}  // namespace tidewell_vsthost::tools
