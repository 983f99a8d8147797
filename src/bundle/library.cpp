#include "bundle/library.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace tidewell_vsthost::bundle {
namespace {

bool is_regular_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The last component of a path, ignoring repeated and trailing separators and "." components;
// nothing when that is "..", or when there is no component at all (empty path, "/", ".").
std::optional<std::string_view> name_of(std::string_view path) {
  std::optional<std::string_view> last;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view piece = path.substr(0, slash);
    if (!piece.empty() && piece != ".") last = piece;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

std::string joined(std::string_view base, std::string_view more) {
  std::string path(base);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(more);
  return path;
}

// DirectoryListing: an open directory stream, closed when the listing goes.
// Owned by library_of for the length of one search.
class DirectoryListing {
 public:
  explicit DirectoryListing(const std::string& path) : dir_(::opendir(path.c_str())) {}
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  ~DirectoryListing() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  bool is_open() const noexcept { return dir_ != nullptr; }
  // The next entry's name; nothing at the end. A read error also ends the listing: a directory stream
  // cannot be moved past the entry it failed on.
  std::optional<std::string> next() {
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) return std::nullopt;
    return std::string(entry->d_name);
  }

 private:
  DIR* dir_;
};

}  // namespace

Layout layout_of(System system) noexcept {
  switch (system) {
    case System::linux_x86_64:
      return {"Contents/x86_64-linux", ".so"};
    case System::linux_arm64:
      return {"Contents/aarch64-linux", ".so"};
    case System::macos:
      break;
  }
  return {"Contents/MacOS", ""};
}

System this_system() noexcept {
#if defined(__APPLE__)
  return System::macos;
#elif defined(__x86_64__)
  return System::linux_x86_64;
#elif defined(__aarch64__)
  return System::linux_arm64;
#else
#error "name the Contents/<machine>-linux folder for this processor"
#endif
}

std::optional<std::string> stem_of(std::string_view bundle_path) {
  const auto name = name_of(bundle_path);
  if (!name) return std::nullopt;
  // Everything before the name's last ".", unless there is none or it is the first character.
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(*name);
  return std::string(name->substr(0, dot));
}

std::optional<std::string> chosen_file(std::string_view stem, std::string_view suffix,
                                       std::span<const std::string> regular_files) {
  if (regular_files.empty()) return std::nullopt;
  const std::string named = std::string(stem) + std::string(suffix);
  if (std::find(regular_files.begin(), regular_files.end(), named) != regular_files.end()) return named;
  return *std::min_element(regular_files.begin(), regular_files.end());
}

std::optional<std::string> library_of(std::string_view bundle_path, Layout layout) {
  const auto stem = stem_of(bundle_path);
  if (!stem) return std::nullopt;
  const std::string folder = joined(bundle_path, layout.folder);

  // The named file alone settles it, without listing a folder of many.
  std::string named = joined(folder, *stem);
  named.append(layout.suffix);
  if (is_regular_file(named)) return named;

  std::vector<std::string> files;
  DirectoryListing listing(folder);
  if (!listing.is_open()) return std::nullopt;
  while (const auto entry = listing.next()) {
    if (*entry != "." && *entry != ".." && is_regular_file(joined(folder, *entry))) files.push_back(*entry);
  }
  const auto chosen = chosen_file(*stem, layout.suffix, files);
  if (!chosen) return std::nullopt;
  return joined(folder, *chosen);
}

}  // namespace tidewell_vsthost::bundle
