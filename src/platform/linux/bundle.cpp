// Linux module conventions: Contents/<machine>-linux/<Name>.so, "ModuleEntry" given the dlopen handle,
// "ModuleExit", and a bundle object that only checks the path names a directory.

#include "platform/bundle.hpp"

#include <sys/stat.h>

#include <array>
#include <utility>

#include "bundle/library.hpp"
#include "vst3/factory.hpp"

namespace tidewell_vsthost::platform {

namespace {

constexpr std::array<const char*, 1> ENTRY_NAMES{"ModuleEntry"};

}  // namespace

// The machine is the one this helper was compiled for, not the kernel's (uname -m): a library can only
// be loaded into a process of its own instruction set, and a 32-bit helper may run on a 64-bit kernel.
std::string_view library_folder() noexcept { return bundle::layout_of(bundle::this_system()).folder; }

std::string_view library_suffix() noexcept { return bundle::layout_of(bundle::this_system()).suffix; }

std::span<const char* const> entry_names() noexcept { return ENTRY_NAMES; }

const char* exit_name() noexcept { return "ModuleExit"; }

// Bundle::State: the bundle directory's path.
// Owned by exactly one Bundle; deleted with it.
struct Bundle::State {
  std::string path;
};

std::expected<Bundle, Bundle::Failure> Bundle::open(const std::string& path) {
  if (path.empty()) return std::unexpected(Failure::no_url);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::unexpected(Failure::no_bundle);
  return Bundle(std::make_unique<State>(State{path}));
}

Bundle::Bundle() noexcept = default;
Bundle::Bundle(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
Bundle::Bundle(Bundle&& other) noexcept = default;
Bundle& Bundle::operator=(Bundle&& other) noexcept = default;
Bundle::~Bundle() = default;

bool Bundle::enter(void* entry_function, void* library) const {
  const auto entry = reinterpret_cast<vst3::ModuleEntryProc>(entry_function);
  return entry(library);
}

}  // namespace tidewell_vsthost::platform
