#pragma once
// `tidewell render`: its arguments, their checks and the choice between one file and a batch.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tidewell/client/helper.hpp"
#include "tidewell/client/options.hpp"
#include "tidewell/client/scan.hpp"
#include "tidewell/client/state.hpp"
#include "tools/common/command.hpp"
#include "tools/common/effect_options.hpp"
#include "tools/render/parameter_plan.hpp"
#include "tools/render/render.hpp"

namespace tidewell_vsthost::tools {

// RenderArgs: the command line of `tidewell render` as given. A plain value CLI11 fills in.
struct RenderArgs {
  std::string in;
  std::string out;
  std::vector<std::string> batch;
  std::string out_dir;
  EffectArgs effect;  // the bundle comes as --plugin
  std::string state_file;
  std::string ext;
  std::vector<std::string> params;  // TITLE=VALUE or #ID=VALUE
  std::string automation;
  std::uint32_t block = 4096;
  double tail_seconds = 0.0;
  double timeout_seconds = 1.0;
  bool quiet = false;
  bool plugin_output = false;
};

// RenderContext: what every file of a render shares once the arguments are checked: the helper, the
// effect, the state to start from and how blocks are cut. Owned by run_render.
struct RenderContext {
  const RenderArgs& args;
  std::filesystem::path helper;
  client::EffectInfo effect;
  std::optional<client::State> state;
  std::vector<ParamArg> params;          // --param, taken apart
  std::vector<AutomationLine> automation;  // --automation's points

  // The helper's options for a file at `rate`.
  client::Options options(int rate) const;
  // The sandbox the helpers run in: on, with the files given readable, unless --no-sandbox.
  client::Sandbox sandbox() const;
  // The render settings for a file at `rate` (the tail in frames).
  RenderSettings settings(int rate) const;
  // "Name (Bundle.vst3)", for messages.
  std::string effect_label() const;
  // A helper for a file at `rate` holding the starting state (if any); the reason, for the person, otherwise.
  std::expected<client::Helper, std::string> start_helper(int rate) const;
  // True when --param or --automation asks for parameter changes.
  bool changes_parameters() const noexcept { return !params.empty() || !automation.empty(); }
  // What --param and --automation mean to the effect `running` hosts (an empty plan without them).
  std::expected<ParameterPlan, std::string> plan(client::Helper& running) const;
};

// Adds the `render` command and its options to `app`.
Command add_render_command(CLI::App& app);

// Runs the command: the exit status (0 done, 1 failed, 2 arguments that do not go together, 128 + n
// when interrupted by signal n).
int run_render(const RenderArgs& args);

// One file, and the batch (single.cpp, batch.cpp).
int render_single(const RenderContext& context);
int render_batch(const RenderContext& context);

}  // namespace tidewell_vsthost::tools
