#include "tools/common/effect_options.hpp"

#include <CLI/CLI.hpp>

#include "tidewell/client/locate.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/effect_choice.hpp"

namespace tidewell_vsthost::tools {

void add_bundle_argument(CLI::App& command, EffectArgs& args) {
  command.add_option("BUNDLE", args.plugin, "The VST 3 bundle (a .vst3 folder)")->required();
}

void add_class_option(CLI::App& command, EffectArgs& args) {
  command.add_option("--class", args.class_name,
                     "The effect: its class id (32 hex digits) or its name; needed when the bundle has several");
}

void add_helper_option(CLI::App& command, std::string& helper) {
  command.add_option("--helper", helper, "The tidewell-vst program to use (found next to tidewell otherwise)");
}

std::optional<std::filesystem::path> helper_or_complain(const std::string& given) {
  auto found = client::find_helper(given);
  if (!found) {
    complain(found.error().message);
    return std::nullopt;
  }
  return std::move(*found);
}

std::optional<client::EffectInfo> effect_or_complain(const EffectArgs& args, const std::filesystem::path& helper,
                                                     const client::Sandbox& sandbox) {
  auto effect = choose_effect(args.plugin, args.class_name, helper, sandbox);
  if (!effect) {
    complain(effect.error());
    return std::nullopt;
  }
  return std::move(*effect);
}

std::string effect_label(const EffectArgs& args, const client::EffectInfo& effect) {
  const std::string bundle = std::filesystem::path(args.plugin).filename().string();
  return effect.name.empty() ? bundle : effect.name + " (" + bundle + ")";
}

ClassNamer class_namer(const EffectArgs& args, const std::filesystem::path& helper, const client::Sandbox& sandbox) {
  return [plugin = args.plugin, helper, sandbox](const std::string& cid) {
    const auto other = effect_in(plugin, cid, helper, sandbox);
    return other ? other->name : std::string();
  };
}

}  // namespace tidewell_vsthost::tools
