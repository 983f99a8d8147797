/*
 * Takes `tidewell render` from its command line to a render: CLI11 fills one RenderArgs,
 * run_render checks that the arguments fit together, finds the helper and the effect, and gathers
 * all of it in a RenderContext for the single or the batch path. What depends on a file's sample
 * rate is left to the context's methods, which take the rate, or a helper already running at it.
 * For one file, start_helper comes before plan, because the effect itself has to read the
 * parameter texts.
 */
#include "tools/render/render_command.hpp"

#include <cmath>
#include <memory>

#include "proto/limits.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/preset.hpp"
#include "tools/common/sandbox_choice.hpp"

namespace tidewell_vsthost::tools {

// The deadline is rounded to whole milliseconds: the default of 1.0 s becomes 1000 ms. max_block
// is the same number settings() cuts blocks by, so no block is longer than the helper was told to
// expect.
client::Options RenderContext::options(int rate) const {
  client::Options options;
  options.helper = helper;
  options.rate = static_cast<std::uint32_t>(rate);
  options.max_block = args.block;
  options.block_deadline = std::chrono::milliseconds(std::llround(args.timeout_seconds * 1000.0));
  options.errors = args.plugin_output ? client::HelperErrors::inherit : client::HelperErrors::discard;
  options.sandbox = sandbox();
  return options;
}

// Lists input files only, since OUT is written by this process and not by the helper. One list
// serves both forms of the command, so arguments that were not given go in as empty paths.
client::Sandbox RenderContext::sandbox() const {
  std::vector<std::filesystem::path> given{args.in, args.state_file, args.automation};
  given.insert(given.end(), args.batch.begin(), args.batch.end());
  return tool_sandbox(args.effect.no_sandbox, given);
}

// The tail is given in seconds but counted in frames, so it differs by file: 0.5 s is 22050 frames
// at 44100 Hz and 24000 at 48000 Hz.
RenderSettings RenderContext::settings(int rate) const {
  return RenderSettings{args.block, static_cast<std::uint64_t>(std::llround(args.tail_seconds * rate))};
}

std::string RenderContext::effect_label() const {
  return tools::effect_label(args.effect, effect);
}

// The state goes in before the helper is handed out, so the plan and the first block already meet
// the restored effect, and --param values are applied on top of it. If restoring fails, the new
// helper is dropped with `started`.
std::expected<client::Helper, std::string> RenderContext::start_helper(int rate) const {
  auto started = client::Helper::start(args.effect.plugin, effect.cid, options(rate));
  if (!started) return std::unexpected("couldn't start " + effect_label() + ": " + started.error().message);
  if (state) {
    if (auto restored = started->set_state(*state); !restored) {
      return std::unexpected("couldn't restore the settings in " + args.state_file + ": " + restored.error().message);
    }
  }
  // The helper sits inside a local expected, so it has to be moved out explicitly; a plain return
  // of *started would ask for a copy.
  return std::move(*started);
}

// With nothing to change, the effect is not asked for its parameters at all. An automation file
// without a single point counts as nothing to change too.
std::expected<ParameterPlan, std::string> RenderContext::plan(client::Helper& running) const {
  if (!changes_parameters()) return ParameterPlan{};
  return plan_parameters(running, params, automation, args.automation);
}

Command add_render_command(CLI::App& app) {
  // The options below keep references into this object and are filled in when the command line is
  // parsed, after this function has returned. The copy of the pointer in the returned command's
  // callback keeps it alive until then.
  auto args_held = std::make_shared<RenderArgs>();
  RenderArgs& args = *args_held;
  CLI::App* render = app.add_subcommand("render", "Run audio files through a VST 3 effect hosted in a separate process");
  render->footer(
      "Either:  tidewell render IN OUT --plugin BUNDLE [OPTIONS]\n"
      "or:      tidewell render --batch FILES... --out DIR --plugin BUNDLE [OPTIONS]\n\n"
      "OUT has IN's length, rate and channels (mono stays mono), aligned with IN whatever the effect's latency.\n"
      "It is written beside OUT under a temporary name and takes OUT's name only when complete (an existing\n"
      "OUT is replaced). With --batch, every file starts from the same settings; a file whose effect crashes\n"
      "or stops answering is tried once more with a new helper, and the batch goes on.\n\n"
      "Parameters (tidewell params BUNDLE lists them):\n"
      "  --param TITLE=VALUE sets one before the first sample, after --state. TITLE is matched in any letter\n"
      "  case; #ID=VALUE names it by its id instead (for titles two parameters share). VALUE is the effect's\n"
      "  own text (\"Gain=-6 dB\", \"Mode=Hall\") or a normalized value from 0 to 1 ending in n (\"Gain=0.75n\").\n"
      "  --automation FILE moves parameters during the render; one point a line, seconds from the start:\n"
      "    # seconds, parameter, value\n"
      "    0,   Gain, 0 dB\n"
      "    2.5, Gain, -60 dB\n"
      "  A parameter ramps in a straight line from each of its points to the next (points in time order;\n"
      "  two at one time make a step) and holds its first point's value before it and its last one's after,\n"
      "  whatever --param says of it. A time is sample round(seconds x rate). The parameter is a title or #ID,\n"
      "  the value (the rest of the line) as for --param. # starts a comment (but not #ID).");
  render->add_option("IN", args.in, "The audio file to read (any format libsndfile reads)");
  render->add_option("OUT", args.out,
                     "The file to write; its extension names the format (.wav, .aiff, .flac, .ogg, ...), "
                     "32-bit float where the format holds it");
  render->add_option("--plugin", args.effect.plugin, "The VST 3 bundle (a .vst3 folder)")->required();
  add_class_option(*render, args.effect);
  render->add_option("--state", args.state_file,
                     "The effect's settings: a VST 3 preset (.vstpreset), a preset saved by tidewell edit (either "
                     "checked to be of this effect), or a bare state exactly as the helper's state reply carries it");
  // Each --param takes exactly one text. Without allow_extra_args(false) a vector option would go
  // on collecting, and `--param Gain=0.5n IN OUT` would swallow both file names.
  render->add_option("--param", args.params,
                     "Set a parameter before processing: TITLE=VALUE or #ID=VALUE, VALUE as the effect writes it "
                     "or normalized with a trailing n (0.25n); repeatable")
      ->allow_extra_args(false);
  render->add_option("--automation", args.automation,
                     "A file of points (seconds, parameter, value) the parameters follow sample by sample");
  render->add_option("--block", args.block, "Samples per block sent to the effect")
      ->check(CLI::Range(static_cast<int>(proto::MIN_BLOCK), static_cast<int>(proto::MAX_BLOCK)))
      ->capture_default_str();
  render->add_option("--tail", args.tail_seconds, "Seconds kept after the input's end (a reverb's tail)")
      ->check(CLI::Range(0.0, 3600.0));
  render->add_option("--batch", args.batch, "Render each of these files into --out DIR, under its own name");
  render->add_option("--out", args.out_dir, "The folder --batch writes to (made when missing)");
  render->add_option("--ext", args.ext, "With --batch: the extension, and so the format, of the outputs (e.g. wav)");
  // The lower bound of 0.01 s is 10 ms, so rounding to milliseconds can't produce a deadline of
  // zero.
  render->add_option("--timeout", args.timeout_seconds,
                     "Seconds one block may take before the effect counts as stopped")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  add_helper_option(*render, args.effect.helper);
  render->add_flag("--plugin-output", args.plugin_output, "Let what the effect prints through on standard error");
  render->add_flag("-q,--quiet", args.quiet, "No progress bar and no summary");
  add_sandbox_flag(*render, args.effect.no_sandbox);
  return Command{render, [args_held] { return run_render(*args_held); }};
}

int run_render(const RenderArgs& args) {
  // Either half of a form is enough to select it, so that a half-given form is noticed. Equal
  // flags mean neither form or a mix, such as IN with --out; the other two tests catch a missing
  // partner, such as IN without OUT. CLI11 can't mark any of these as required, because each
  // belongs to one form only.
  const bool single = !args.in.empty() || !args.out.empty();
  const bool batch = !args.batch.empty() || !args.out_dir.empty();
  if (single == batch || (single && (args.in.empty() || args.out.empty())) ||
      (batch && (args.batch.empty() || args.out_dir.empty()))) {
    complain("render takes IN and OUT, or --batch FILES... with --out DIR (see tidewell render --help)");
    return 2;
  }
  if (single && !args.ext.empty()) {
    complain("--ext goes with --batch; a single OUT's own extension names its format");
    return 2;
  }

  // What can be checked without the effect is, before anything starts.
  std::vector<ParamArg> params;
  // Only the shape of each argument is checked here. Whether the parameter exists and its text
  // means anything is known once the effect runs, in plan().
  for (const std::string& given : args.params) {
    auto param = param_arg(given);
    if (!param) {
      complain(param.error());
      return 2;
    }
    params.push_back(std::move(*param));
  }
  std::vector<AutomationLine> automation;
  // A file that can't be read or taken apart is a failure, status 1, not a misuse of the
  // arguments, status 2.
  if (!args.automation.empty()) {
    auto read = read_automation(args.automation);
    if (!read) {
      complain(read.error());
      return 1;
    }
    automation = std::move(*read);
  }

  const auto helper = helper_or_complain(args.effect.helper);
  if (!helper) return 1;
  // The sandbox is put together by hand because the context, whose sandbox() would do it, can't be
  // built before the effect is known.
  auto effect = effect_or_complain(args.effect, *helper,
                                   tool_sandbox(args.effect.no_sandbox, {args.in, args.state_file, args.automation}));
  if (!effect) return 1;
  // From here on `effect`, `params` and `automation` are moved from; use the context's members. It
  // refers to `args`, which must outlive it.
  RenderContext context{args, *helper, std::move(*effect), std::nullopt, std::move(params), std::move(automation)};
  if (!args.state_file.empty()) {
    // The state is filled in after construction because reading it needs the context's label and
    // sandbox.
    auto state = state_for(args.state_file, context.effect.cid, context.effect_label(),
                           class_namer(args.effect, *helper, context.sandbox()));
    if (!state) {
      complain(state.error());
      return 1;
    }
    context.state = std::move(*state);
  }
  return single ? render_single(context) : render_batch(context);
}

}  // namespace tidewell_vsthost::tools
