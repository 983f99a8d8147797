// Module: finding a bundle's library, loading and entering it, and the fixed teardown order.

#include "helper/module/module.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

namespace tidewell_vsthost::helper::module {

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

// Everything before the name's last ".", unless there is none or it is the first character.
std::string_view stem_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string joined(std::string_view base, std::string_view more) {
  std::string path(base);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(more);
  return path;
}

// DirectoryListing: an open directory stream, closed when the listing goes.
// Owned by binary_of for the length of one search.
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

std::optional<std::string> binary_of(std::string_view bundle_path) {
  const auto name = name_of(bundle_path);
  if (!name) return std::nullopt;
  const std::string folder = joined(bundle_path, platform::library_folder());

  std::string first = joined(folder, stem_of(*name));
  first.append(platform::library_suffix());
  if (is_regular_file(first)) return first;

  // Any regular file will do, in the order the system lists them; hidden files count too.
  DirectoryListing listing(folder);
  if (!listing.is_open()) return std::nullopt;
  while (const auto entry = listing.next()) {
    if (*entry == "." || *entry == "..") continue;
    std::string candidate = joined(folder, *entry);
    if (is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::expected<Module, std::string> Module::load(const std::string& bundle_path) {
  const auto binary = binary_of(bundle_path);
  if (!binary) return std::unexpected(bundle_path + " has no library for this computer");

  auto library = Library::open(*binary);
  if (!library) return std::unexpected("couldn't load it: " + library.error());

  // From here on, a failure gives the bundle back before the library is closed (reverse order of the locals).
  auto bundle = platform::Bundle::open(bundle_path);
  if (!bundle) {
    return std::unexpected(bundle.error() == platform::Bundle::Failure::no_url ? "not a folder path" : "not a bundle");
  }

  void* entry = nullptr;
  for (const char* name : platform::entry_names()) {
    entry = library->symbol(name);
    if (entry != nullptr) break;
  }
  const auto bundle_exit = reinterpret_cast<vst3::ModuleExitProc>(library->symbol(platform::exit_name()));
  const auto get_factory = reinterpret_cast<vst3::GetFactoryProc>(library->symbol("GetPluginFactory"));
  if (get_factory == nullptr) return std::unexpected("it isn't a VST3 plugin");

  if (entry != nullptr && !bundle->enter(entry, library->handle())) {
    return std::unexpected("its entry point said no");
  }
  // The exit function is not called on this failure either, although the entry has said yes.
  auto factory = vst3::Ref<vst3::IPluginFactory>::adopt(get_factory());
  if (!factory) return std::unexpected("it gave no factory");

  return Module(std::move(factory), std::move(*bundle), bundle_exit, std::move(*library));
}

Module::Module(vst3::Ref<vst3::IPluginFactory> factory, platform::Bundle bundle, vst3::ModuleExitProc exit,
               Library library) noexcept
    : factory_(std::move(factory)), bundle_(std::move(bundle)), bundle_exit_(exit), library_(std::move(library)) {}

Module::Module(Module&& other) noexcept
    : factory_(std::move(other.factory_)),
      bundle_(std::move(other.bundle_)),
      bundle_exit_(std::exchange(other.bundle_exit_, nullptr)),
      library_(std::move(other.library_)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    teardown();
    factory_ = std::move(other.factory_);
    bundle_ = std::move(other.bundle_);
    bundle_exit_ = std::exchange(other.bundle_exit_, nullptr);
    library_ = std::move(other.library_);
  }
  return *this;
}

Module::~Module() { teardown(); }

// The plug-in expects its exit function after its last object is gone and before its code is unmapped.
void Module::teardown() noexcept {
  factory_.reset();
  if (const auto exit = std::exchange(bundle_exit_, nullptr)) exit();
  bundle_ = platform::Bundle();
  library_.close();
}

}  // namespace tidewell_vsthost::helper::module
