#pragma once
// `tidewell edit`: the effect's own editor, its settings saved to a preset file as they change.

#include <CLI/CLI.hpp>
#include <string>

namespace tidewell_vsthost::tools {

// EditArgs: the command line of `tidewell edit` as given.
// A plain value CLI11 fills in.
struct EditArgs {
  std::string plugin;
  std::string class_name;
  std::string preset;
  std::string helper;
  bool no_sandbox = false;
};

// Adds the `edit` command and its options to `app`; they are filled into `args`.
CLI::App* add_edit_command(CLI::App& app, EditArgs& args);

// Runs the command until Ctrl-C or the end of standard input: the exit status (0 saved, 1 failed,
// 128 + n when ended by signal n, after saving).
int run_edit(const EditArgs& args);

}  // namespace tidewell_vsthost::tools
