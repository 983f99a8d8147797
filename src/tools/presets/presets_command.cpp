#include "tools/presets/presets_command.hpp"

#include <cstdio>
#include <memory>

#include "tidewell/client/preset_folders.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/effect_choice.hpp"
#include "tools/common/sandbox_choice.hpp"
#include "tools/common/table.hpp"
#include "tools/presets/preset_listing.hpp"

namespace tidewell_vsthost::tools {

Command add_presets_command(CLI::App& app) {
  auto args = std::make_shared<PresetsArgs>();
  CLI::App* presets = app.add_subcommand("presets", "List the VST 3 presets (.vstpreset) of an effect found where hosts keep them");
  presets->footer(
      "Looks in <folder>/<vendor>/<effect name>/ and its subfolders, the user's folder first:\n"
      "  Linux: ~/.vst3/presets (user), then vst3/presets in each folder of $XDG_DATA_DIRS\n"
      "         (factory; by default /usr/share/vst3/presets and /usr/local/share/vst3/presets)\n"
      "  macOS: ~/Library/Audio/Presets (user), /Library/Audio/Presets, /Network/Library/Audio/Presets\n"
      "Lists the presets of this effect's class with their names (the file names); files that are not\n"
      "presets are reported on standard error. Any of them goes to render --state and params --state.");
  add_bundle_argument(*presets, args->effect);
  add_class_option(*presets, args->effect);
  presets->add_flag("--json", args->json, "JSON lines (name, path, factory) instead of a table");
  add_helper_option(*presets, args->effect.helper);
  add_sandbox_flag(*presets, args->effect.no_sandbox);
  return Command{presets, [args] { return run_presets(*args); }};
}

int run_presets(const PresetsArgs& args) {
  const auto helper = helper_or_complain(args.effect.helper);
  if (!helper) return 1;
  const client::Sandbox sandbox = tool_sandbox(args.effect.no_sandbox, {});
  auto effect = effect_or_complain(args.effect, *helper, sandbox);
  if (!effect) return 1;
  // A class given by its id is not looked up; the folders are named after its vendor and name.
  if (effect->name.empty()) {
    auto described = effect_in(args.effect.plugin, effect->cid, *helper, sandbox);
    if (!described) {
      complain(args.effect.plugin + " has no effect of class " + effect->cid);
      return 1;
    }
    effect = std::move(*described);
  }

  const auto folders = client::preset_folders(effect->vendor, effect->name);
  const PresetSearch found = find_presets(folders, effect->cid);
  for (const std::string& reason : found.passed_over) complain("passed over " + reason);
  if (args.json) {
    std::fputs(preset_json_lines(found.presets).c_str(), stdout);
  } else if (found.presets.empty()) {
    std::string looked;
    for (const client::PresetFolder& folder : folders) looked += "\n  " + printable(folder.path.string());
    std::printf("no presets of %s; looked in:%s\n", printable(effect->name).c_str(), looked.c_str());
  } else {
    std::vector<std::vector<std::string>> rows{{"NAME", "KIND", "FILE"}};
    for (const FoundPreset& preset : found.presets) {
      rows.push_back({printable(preset.name), preset.factory ? "factory" : "user", printable(preset.path.string())});
    }
    std::fputs(table_text(rows).c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tidewell_vsthost::tools
