#include "tools/edit/edit_command.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "tidewell/client/helper.hpp"
#include "tools/common/atomic_file.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/sandbox_choice.hpp"
#include "tools/common/interrupt.hpp"
#include "tools/common/preset.hpp"

namespace tidewell_vsthost::tools {
namespace {

// Between two looks at the helper's change notices: short enough to feel immediate.
constexpr int TICK_MS = 100;
// The silent block each tick sends: notices are read while a request waits for its reply.
constexpr std::size_t TICK_FRAMES = 16;

// Standard input, watched for its end (what a parent closes, or Ctrl-D on a terminal).
// Reads and drops whatever is typed; owns nothing.
class InputWatch {
 public:
  // Waits up to `ms` for input; false once standard input has ended (or cannot be read).
  bool still_open(int ms) {
    if (ended_) return false;
    pollfd watched{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&watched, 1, ms);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    std::array<char, 4096> dropped{};
    const ssize_t got = ::read(STDIN_FILENO, dropped.data(), dropped.size());
    ended_ = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
    return !ended_;
  }

 private:
  bool ended_ = false;
};

// Fetches the state and writes it to the preset, in the kind its name asks for (keeping what else the
// file held before); the reason when either failed.
std::optional<std::string> save(client::Helper& helper, const std::string& cid, const std::string& preset,
                                const std::optional<StateFile>& before) {
  auto state = helper.state();
  if (!state) return "couldn't fetch the effect's state: " + state.error().message;
  return write_atomically(preset, saved_preset_bytes(preset, cid, *state, before));
}

}  // namespace

Command add_edit_command(CLI::App& app) {
  auto args = std::make_shared<EditArgs>();
  CLI::App* edit = app.add_subcommand("edit", "Set up a VST 3 effect in its own editor and keep its settings in a preset file");
  edit->footer(
      "Restores PRESET when it exists, opens the effect's editor and saves the settings to PRESET after every\n"
      "change (written whole under a temporary name, then renamed). Ends on Ctrl-C or at the end of standard\n"
      "input (Ctrl-D), saving once more. A PRESET named *.vstpreset is a VST 3 preset, which every VST 3 host\n"
      "reads (its other chunks are kept); any other name gets tidewell's own preset. Either is for\n"
      "tidewell render --state.");
  add_bundle_argument(*edit, args->effect);
  add_class_option(*edit, args->effect);
  edit->add_option("--preset", args->preset, "The preset file to restore and save to (.vstpreset: a VST 3 preset)")->required();
  add_helper_option(*edit, args->effect.helper);
  add_sandbox_flag(*edit, args->effect.no_sandbox);
  return Command{edit, [args] { return run_edit(*args); }};
}

int run_edit(const EditArgs& args) {
  const auto helper_path = helper_or_complain(args.effect.helper);
  if (!helper_path) return 1;
  // The preset's folder is written (the preset is saved there) and so is readable.
  const std::filesystem::path preset_folder = std::filesystem::absolute(args.preset).parent_path();
  const client::Sandbox sandbox = tool_sandbox(args.effect.no_sandbox, {}, {preset_folder});
  const auto effect = effect_or_complain(args.effect, *helper_path, sandbox);
  if (!effect) return 1;
  // What the file held: its state is restored, and a VST 3 preset's other chunks are written back.
  std::optional<StateFile> before;
  if (std::filesystem::exists(args.preset)) {
    auto read = read_state_file(args.preset);
    if (!read) {
      complain(read.error());
      return 1;
    }
    const std::string label = effect->name.empty() ? "the effect" : effect->name;
    if (auto state = state_of_file(*read, args.preset, effect->cid, label,
                                   class_namer(args.effect, *helper_path, sandbox));
        !state) {
      complain(state.error());
      return 1;
    }
    before = std::move(*read);
  }

  client::Options options;
  options.helper = *helper_path;
  options.max_block = TICK_FRAMES;
  options.sandbox = sandbox;
  options.editor = true;  // the one command whose helper shows its editor
  auto helper = client::Helper::start(args.effect.plugin, effect->cid, options);
  if (!helper) {
    complain("couldn't start " + effect->name + ": " + helper.error().message);
    return 1;
  }
  if (before) {
    if (auto set = helper->set_state(before->state); !set) {
      complain("couldn't restore " + args.preset + ": " + set.error().message);
      return 1;
    }
  }
  // Without an editor the settings can still change (through the plug-in itself): saving goes on.
  if (auto opened = helper->open_editor(); !opened) complain("couldn't open the editor: " + opened.error().message);
  if (!helper->running()) return 1;
  std::fprintf(stderr, "tidewell: editing %s; saving to %s; Ctrl-C or Ctrl-D ends\n", effect->name.c_str(), args.preset.c_str());

  std::array<float, TICK_FRAMES> left{};
  std::array<float, TICK_FRAMES> right{};
  InputWatch input;
  int status = 0;
  while (!interrupted() && input.still_open(TICK_MS)) {
    left.fill(0.0F);
    right.fill(0.0F);
    if (auto processed = helper->process(left, right); !processed) {
      complain(effect->name + " failed: " + processed.error().message);
      return 1;  // nothing to save from a helper that is gone; the last saved preset stands
    }
    if (!helper->take_change_notice()) continue;
    if (const auto failed = save(*helper, effect->cid, args.preset, before)) {
      complain(*failed);
      status = 1;
    }
    // The fetch itself may draw a notice from some plug-ins; only changes after it count.
    helper->take_change_notice();
  }
  if (const auto failed = save(*helper, effect->cid, args.preset, before)) {
    complain(*failed);
    return 1;
  }
  if (interrupted()) return interrupted_status();
  return status;
}

}  // namespace tidewell_vsthost::tools
