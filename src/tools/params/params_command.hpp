#pragma once
// `tidewell params`: an effect's parameters with their current values, as it starts or as a preset
// leaves them.

#include <CLI/CLI.hpp>
#include <string>

namespace tidewell_vsthost::tools {

// ParamsArgs: the command line of `tidewell params` as given. A plain value CLI11 fills in.
struct ParamsArgs {
  std::string plugin;
  std::string class_name;
  std::string state_file;
  std::string helper;
  bool json = false;
  bool no_sandbox = false;
};

// Adds the `params` command and its options to `app`; they are filled into `args`.
CLI::App* add_params_command(CLI::App& app, ParamsArgs& args);

// Runs the command: the exit status (0 listed, 1 failed).
int run_params(const ParamsArgs& args);

}  // namespace tidewell_vsthost::tools
