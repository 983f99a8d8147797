// tidewell: the program for people. Runs audio through VST 3 effects, each effect hosted by a
// tidewell-vst helper in a process of its own, so that a plug-in that crashes or hangs costs a retry
// and never this program.

#include <csignal>
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "tidewell/client/version.hpp"
#include "tools/common/command.hpp"
#include "tools/common/interrupt.hpp"
#include "tools/edit/edit_command.hpp"
#include "tools/params/params_command.hpp"
#include "tools/presets/presets_command.hpp"
#include "tools/render/render_command.hpp"
#include "tools/scan/scan_command.hpp"

int main(int argc, char** argv) {
  namespace tools = tidewell_vsthost::tools;
  // A closed standard output makes writes fail instead of ending the program mid-file.
  std::signal(SIGPIPE, SIG_IGN);
  tools::catch_interrupts();

  CLI::App app("Runs audio files through VST 3 effects, each hosted safely in a process of its own.", "tidewell");
  app.set_version_flag("--version", "tidewell " + std::string(tidewell_vsthost::client::VERSION));
  app.require_subcommand(1);
  // The commands, in the order help lists them: a new one is its file and a line here.
  const std::vector<tools::Command> commands{
      tools::add_render_command(app), tools::add_scan_command(app),    tools::add_edit_command(app),
      tools::add_params_command(app), tools::add_presets_command(app),
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version are successes; everything else is a usage error.
    return app.exit(error) == 0 ? 0 : 2;
  }
  for (const tools::Command& command : commands) {
    if (command.app->parsed()) return command.run();
  }
  return 2;
}
