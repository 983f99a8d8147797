// macOS module conventions: the library in Contents/MacOS under the bundle's stem, "bundleEntry" (or
// "BundleEntry") given the bundle's CFBundle, "bundleExit"; the bundle object is that CFBundle.

#include "platform/bundle.hpp"

#include <array>
#include <utility>

#include "apple/core_foundation.hpp"
#include "bundle/library.hpp"
#include "platform/macos/cf_owned.hpp"
#include "vst3/factory.hpp"

namespace tidewell_vsthost::platform {

namespace {

constexpr std::array<const char*, 2> ENTRY_NAMES{"bundleEntry", "BundleEntry"};

}  // namespace

std::string_view library_folder() noexcept { return bundle::layout_of(bundle::System::macos).folder; }

std::string_view library_suffix() noexcept { return bundle::layout_of(bundle::System::macos).suffix; }

std::span<const char* const> entry_names() noexcept { return ENTRY_NAMES; }

const char* exit_name() noexcept { return "bundleExit"; }

// Bundle::State: the one CFBundle reference made for the bundle directory.
// Owned by exactly one Bundle; released with it.
struct Bundle::State {
  macos::CFOwned<apple::CFBundleRef> bundle;
};

std::expected<Bundle, Bundle::Failure> Bundle::open(const std::string& path) {
  // The bundle directory's own path, not the library's; a directory, so the URL ends in a separator.
  macos::CFOwned<apple::CFURLRef> url(apple::CFURLCreateFromFileSystemRepresentation(
      apple::kCFAllocatorDefault, reinterpret_cast<const apple::UInt8*>(path.data()),
      static_cast<apple::CFIndex>(path.size()), true));
  if (!url) return std::unexpected(Failure::no_url);
  macos::CFOwned<apple::CFBundleRef> bundle(apple::CFBundleCreate(apple::kCFAllocatorDefault, url.get()));
  url.reset();  // the bundle keeps what it needs; the URL goes right away, whatever the outcome
  if (!bundle) return std::unexpected(Failure::no_bundle);
  return Bundle(std::make_unique<State>(State{std::move(bundle)}));
}

Bundle::Bundle() noexcept = default;
Bundle::Bundle(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
Bundle::Bundle(Bundle&& other) noexcept = default;
Bundle& Bundle::operator=(Bundle&& other) noexcept = default;
Bundle::~Bundle() = default;

// Main thread, at loading. The library handle is not what a macOS module's entry function takes.
bool Bundle::enter(void* entry_function, void*) const {
  const auto entry = reinterpret_cast<vst3::ModuleEntryProc>(entry_function);
  return entry(state_->bundle.get());
}

}  // namespace tidewell_vsthost::platform
