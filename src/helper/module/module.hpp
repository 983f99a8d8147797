#pragma once
// Module: one loaded plug-in module (factory, bundle object, exit function, library handle).
// Exactly one owner at a time (movable, not copyable); torn down once, in a fixed order.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proto/effect_info.hpp"
#include "helper/module/library.hpp"
#include "platform/platform.hpp"
#include "vst3/factory.hpp"
#include "vst3/ref.hpp"

namespace tidewell_vsthost::helper::module {

// The library inside a bundle, or nothing when the bundle has none for this computer.
std::optional<std::string> binary_of(std::string_view bundle_path);

class Module {
 public:
  // Main thread. Loads, enters and asks the module for its factory; an error text on failure.
  static std::expected<Module, std::string> load(const std::string& bundle_path);

  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();  // teardown: factory released, exit function, bundle, library

  // Borrowed: valid while this Module lives.
  vst3::IPluginFactory* factory() const noexcept { return factory_.get(); }

  // Main thread. The audio effect classes, in factory order; never fails.
  std::vector<EffectInfo> effects(std::string_view bundle_path) const;

 private:
  Module(vst3::Ref<vst3::IPluginFactory> factory, platform::Bundle bundle, vst3::ModuleExitProc exit,
         Library library) noexcept;
  void teardown() noexcept;

  // Given back in this order at teardown (not in reverse order of declaration).
  vst3::Ref<vst3::IPluginFactory> factory_;
  platform::Bundle bundle_;
  vst3::ModuleExitProc bundle_exit_ = nullptr;  // called between the factory and the bundle
  Library library_;
};

}  // namespace tidewell_vsthost::helper::module
