#pragma once
// `tidewell edit`: the effect's own editor, its settings saved to a preset file as they change.

#include <CLI/CLI.hpp>
#include <string>

#include "tools/common/command.hpp"
#include "tools/common/effect_options.hpp"

namespace tidewell_vsthost::tools {

// EditArgs: the command line of `tidewell edit` as given.
// A plain value CLI11 fills in.
struct EditArgs {
  EffectArgs effect;
  std::string preset;
};

// Adds the `edit` command and its options to `app`.
Command add_edit_command(CLI::App& app);

// Runs the command until Ctrl-C or the end of standard input: the exit status (0 saved, 1 failed,
// 128 + n when ended by signal n, after saving).
int run_edit(const EditArgs& args);

}  // namespace tidewell_vsthost::tools
