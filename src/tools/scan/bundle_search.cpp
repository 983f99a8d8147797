/*
 * Turns given paths, or the platform's usual folders, into a list of bundle paths. Both ways of
 * finding a bundle insert its normalized path into one std::set, which does the sorting and drops
 * duplicates before the result is copied out.
 */
#include "tools/scan/bundle_search.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

#include "bundle/library.hpp"

namespace tidewell_vsthost::tools {
namespace fs = std::filesystem;
namespace {

bool is_bundle_name(const fs::path& path) { return path.extension() == ".vst3"; }

void search_folder(const fs::path& folder, std::set<fs::path>& found) {
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    if (!is_bundle_name(walk->path())) continue;
    // Normalizing works on the text alone: "a/./x.vst3" and "a/x.vst3" become one entry, but two
    // links to the same bundle stay two.
    found.insert(walk->path().lexically_normal());
    // A bundle's own files are not bundles of their own.
    if (walk->is_directory(error)) walk.disable_recursion_pending();
  }
}

}  // namespace

std::vector<fs::path> default_plugin_folders() {
  std::vector<fs::path> folders;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; joined to ".vst3" it would name a folder relative to the
  // working directory.
  const bool has_home = home != nullptr && *home != '\0';
  if (bundle::this_system() == bundle::System::macos) {
    if (has_home) folders.push_back(fs::path(home) / "Library/Audio/Plug-Ins/VST3");
    folders.emplace_back("/Library/Audio/Plug-Ins/VST3");
  } else {
    if (has_home) folders.push_back(fs::path(home) / ".vst3");
    folders.emplace_back("/usr/lib/vst3");
    folders.emplace_back("/usr/local/lib/vst3");
  }
  if (const char* extra = std::getenv("VST3_PATH"); extra != nullptr) {
    std::string_view rest = extra;
    // Empty parts are skipped: "/a::/b" gives "/a", then nothing, then "/b". Without a colon,
    // substr up to npos takes all that is left.
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) folders.emplace_back(folder);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  return folders;
}

BundleSearch find_bundles(const std::vector<fs::path>& paths, bool required) {
  std::set<fs::path> found;
  BundleSearch search;
  for (const fs::path& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // symlink_status does not follow the link, so a dangling link named like a bundle still counts
    // as present.
    if (is_bundle_name(path) && fs::exists(fs::symlink_status(path, error))) {
      // Even a file or a broken bundle is named: the helper says what is wrong with it.
      found.insert(path.lexically_normal());
    } else if (fs::is_directory(status)) {
      search_folder(path, found);
    } else if (required) {
      // A plain file without the .vst3 ending lands here too.
      search.missing.push_back(path.string());
    }
  }
  search.bundles.assign(found.begin(), found.end());
  return search;
}

}  // namespace tidewell_vsthost::tools
