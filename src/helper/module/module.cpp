// Module: finding a bundle's library, loading and entering it, and the fixed teardown order.

#include "helper/module/module.hpp"

#include <utility>

#include "bundle/library.hpp"

namespace tidewell_vsthost::helper::module {

std::optional<std::string> binary_of(std::string_view bundle_path) {
  return bundle::library_of(bundle_path, {platform::library_folder(), platform::library_suffix()});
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
