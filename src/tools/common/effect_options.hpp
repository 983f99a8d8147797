#pragma once
// The opening every command that runs an effect shares: its options (the bundle, --class, --helper,
// --no-sandbox) and the steps that turn them into a helper program and a chosen effect, each saying
// to the person what went wrong. Main thread.

#include <filesystem>
#include <optional>
#include <string>

#include "tidewell/client/sandbox.hpp"
#include "tidewell/client/scan.hpp"
#include "tools/common/preset.hpp"

namespace CLI {
class App;
}

namespace tidewell_vsthost::tools {

// EffectArgs: the effect as the command line gives it. A plain value CLI11 fills in.
struct EffectArgs {
  std::string plugin;      // the bundle
  std::string class_name;  // --class: an id or a name; empty for the bundle's only effect
  std::string helper;      // --helper: empty for the one next to tidewell
  bool no_sandbox = false;
};

// Each adds one option where the command's help wants it: the positional BUNDLE (required), --class,
// --helper (a command that runs helpers without an effect passes its own string).
void add_bundle_argument(CLI::App& command, EffectArgs& args);
void add_class_option(CLI::App& command, EffectArgs& args);
void add_helper_option(CLI::App& command, std::string& helper);

// The helper program --helper names, or the one next to tidewell; nothing, said, when there is none.
std::optional<std::filesystem::path> helper_or_complain(const std::string& given);

// The effect --class chooses in the bundle, listed by `helper` in `sandbox`; nothing, said, when it
// names none or several could be meant.
std::optional<client::EffectInfo> effect_or_complain(const EffectArgs& args, const std::filesystem::path& helper,
                                                     const client::Sandbox& sandbox);

// "Name (Bundle.vst3)", or the bundle's name for an effect chosen by its id, for messages.
std::string effect_label(const EffectArgs& args, const client::EffectInfo& effect);

// Names the bundle's other classes, for a preset of another class (a scan in `sandbox`).
ClassNamer class_namer(const EffectArgs& args, const std::filesystem::path& helper, const client::Sandbox& sandbox);

}  // namespace tidewell_vsthost::tools
