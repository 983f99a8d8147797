#pragma once
// `tidewell presets`: the VST 3 presets of an effect found where hosts look for them.

#include <CLI/CLI.hpp>
#include <string>

#include "tools/common/command.hpp"
#include "tools/common/effect_options.hpp"

namespace tidewell_vsthost::tools {

// PresetsArgs: the command line of `tidewell presets` as given. A plain value CLI11 fills in.
struct PresetsArgs {
  EffectArgs effect;
  bool json = false;
};

// Adds the `presets` command and its options to `app`.
Command add_presets_command(CLI::App& app);

// Runs the command: the exit status (0 listed, even none; 1 failed).
int run_presets(const PresetsArgs& args);

}  // namespace tidewell_vsthost::tools
