#include "tools/params/params_command.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "tidewell/client/helper.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/sandbox_choice.hpp"
#include "tools/common/preset.hpp"
#include "tools/params/parameter_listing.hpp"

namespace tidewell_vsthost::tools {

Command add_params_command(CLI::App& app) {
  auto args = std::make_shared<ParamsArgs>();
  CLI::App* params = app.add_subcommand("params", "List a VST 3 effect's parameters and their current values");
  params->footer(
      "One row a parameter: its id, title, current value as the effect writes it, units, range (the effect's\n"
      "own texts for normalized 0 and 1; ? where it writes none), steps (- when continuous) and flags.\n"
      "With --state, the values a preset leaves. A title or #ID names a parameter for tidewell render --param.\n"
      "--json writes one object a line instead: id, title, short_title, units, steps (0: continuous),\n"
      "default and value (normalized), text, unit, flags (automate, read_only, wraps, list, hidden,\n"
      "program_change, bypass), text_at_0 and text_at_1 (null where the effect writes none).");
  add_bundle_argument(*params, args->effect);
  add_class_option(*params, args->effect);
  params->add_option("--state", args->state_file,
                     "A VST 3 preset (.vstpreset) or a preset saved by tidewell edit (of this effect), or a bare "
                     "state, to load first");
  params->add_flag("--json", args->json, "JSON lines instead of a table");
  add_helper_option(*params, args->effect.helper);
  add_sandbox_flag(*params, args->effect.no_sandbox);
  return Command{params, [args] { return run_params(*args); }};
}

int run_params(const ParamsArgs& args) {
  const auto helper_path = helper_or_complain(args.effect.helper);
  if (!helper_path) return 1;
  const client::Sandbox sandbox = tool_sandbox(args.effect.no_sandbox, {args.state_file});
  const auto effect = effect_or_complain(args.effect, *helper_path, sandbox);
  if (!effect) return 1;
  const std::string label = effect_label(args.effect, *effect);
  std::optional<client::State> state;
  if (!args.state_file.empty()) {
    auto read = state_for(args.state_file, effect->cid, label, class_namer(args.effect, *helper_path, sandbox));
    if (!read) {
      complain(read.error());
      return 1;
    }
    state = std::move(*read);
  }

  client::Options options;
  options.helper = *helper_path;
  options.sandbox = sandbox;
  auto helper = client::Helper::start(args.effect.plugin, effect->cid, options);
  if (!helper) {
    complain("couldn't start " + label + ": " + helper.error().message);
    return 1;
  }
  if (state) {
    if (auto restored = helper->set_state(*state); !restored) {
      complain("couldn't restore the settings in " + args.state_file + ": " + restored.error().message);
      return 1;
    }
  }
  const auto parameters = helper->parameters();
  if (!parameters) {
    complain("couldn't list the parameters of " + label + ": " + parameters.error().message);
    return 1;
  }

  std::vector<ListedParameter> listed;
  for (const client::Parameter& parameter : parameters->all()) {
    ListedParameter row{parameter, std::nullopt, std::nullopt};
    for (auto [end, text] : {std::pair{0.0, &row.text_at_0}, std::pair{1.0, &row.text_at_1}}) {
      auto written = helper->text_of(parameter.id, end);
      // A refusal leaves that end unknown; a helper that is gone ends the listing.
      if (written) {
        *text = std::move(*written);
      } else if (written.error().helper_ended()) {
        complain("couldn't list the parameters of " + label + ": " + written.error().message);
        return 1;
      }
    }
    listed.push_back(std::move(row));
  }
  if (args.json) {
    std::fputs(parameter_json_lines(listed).c_str(), stdout);
  } else if (listed.empty()) {
    std::printf("%s has no parameters\n", label.c_str());
  } else {
    std::fputs(parameter_table(listed).c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tidewell_vsthost::tools
