#pragma once
// `tidewell params`: an effect's parameters with their current values, as it starts or as a preset
// leaves them.

#include <CLI/CLI.hpp>
#include <string>

#include "tools/common/command.hpp"
#include "tools/common/effect_options.hpp"

namespace tidewell_vsthost::tools {

// ParamsArgs: the command line of `tidewell params` as given. A plain value CLI11 fills in.
struct ParamsArgs {
  EffectArgs effect;
  std::string state_file;
  bool json = false;
};

// Adds the `params` command and its options to `app`.
Command add_params_command(CLI::App& app);

// Runs the command: the exit status (0 listed, 1 failed).
int run_params(const ParamsArgs& args);

}  // namespace tidewell_vsthost::tools
