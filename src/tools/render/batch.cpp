// `tidewell render --batch FILES... --out DIR`: one helper for every file, each file started from the
// same settings (and --param and --automation from its start), a crash or hang costing one retry with
// a new helper, and a summary at the end.

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "tidewell/client/helper.hpp"
#include "tools/common/complain.hpp"
#include "tools/common/interrupt.hpp"
#include "tools/common/text.hpp"
#include "tools/render/file_job.hpp"
#include "tools/render/render_command.hpp"

namespace tidewell_vsthost::tools {
namespace {

namespace fs = std::filesystem;

// Outcome: what became of one file of the batch. A plain value.
struct Outcome {
  std::string name{};
  bool done = false;
  std::string retried_after{};  // why its first try failed, when it was tried again
  std::string failed_because{};
};

// BatchHelper: the helper serving the batch, started at the first file, restarted when a file needs
// another rate or after a failure, and brought back to the batch's starting settings before each
// file. Owns the helper and those settings; owned by render_batch.
class BatchHelper {
 public:
  explicit BatchHelper(const RenderContext& context) : context_(context) {}

  // A running helper at `rate` holding the starting settings; the reason when there is none.
  std::expected<client::Helper*, std::string> ready_for(int rate) {
    if (!helper_) return first_start(rate);
    if (!helper_->running() || static_cast<int>(helper_->options().rate) != rate) {
      helper_->options().rate = static_cast<std::uint32_t>(rate);
      // A restart restores the last state set, which is always the starting one.
      if (auto restarted = helper_->restart(); !restarted) return std::unexpected("couldn't restart it: " + restarted.error().message);
      fresh_ = true;
    }
    if (!std::exchange(fresh_, false)) {
      if (auto restored = helper_->set_state(start_state_); !restored) {
        return std::unexpected("couldn't bring back its starting settings: " + restored.error().message);
      }
    }
    return &*helper_;
  }

  // After a crash or hang: a new helper with the starting settings.
  std::expected<void, std::string> restart() {
    if (auto restarted = helper_->restart(); !restarted) return std::unexpected("couldn't restart it: " + restarted.error().message);
    fresh_ = true;
    return {};
  }

 private:
  std::expected<client::Helper*, std::string> first_start(int rate) {
    auto started = context_.start_helper(rate);
    if (!started) return std::unexpected(started.error());
    auto fetched = started->state();
    if (!fetched) return std::unexpected("couldn't fetch its settings to start every file from: " + fetched.error().message);
    start_state_ = std::move(*fetched);
    helper_.emplace(std::move(*started));
    fresh_ = true;
    return &*helper_;
  }

  const RenderContext& context_;
  std::optional<client::Helper> helper_;
  client::State start_state_;
  bool fresh_ = false;  // it holds the starting settings and has rendered nothing since
};

// Where each input's output goes; the reason when two would collide.
std::expected<std::vector<fs::path>, std::string> outputs_of(const RenderArgs& args) {
  std::vector<fs::path> outs;
  std::map<fs::path, std::string> taken;
  for (const std::string& in : args.batch) {
    fs::path out = fs::path(args.out_dir) / fs::path(in).filename();
    if (!args.ext.empty()) out.replace_extension(args.ext.starts_with('.') ? args.ext : "." + args.ext);
    const auto [at, added] = taken.emplace(out.lexically_normal(), in);
    if (!added) return std::unexpected(in + " and " + at->second + " would both be written to " + out.string());
    outs.push_back(out);
  }
  return outs;
}

// One file: a try, and after a crash or hang a second one with a new helper.
Outcome render_file(const RenderContext& context, const ParameterPlan& plan, BatchHelper& batch, const std::string& in,
                    const fs::path& out, const std::string& label) {
  Outcome outcome{.name = fs::path(in).filename().string()};
  for (int attempt = 1; attempt <= 2; ++attempt) {
    auto job = prepare(in, out);
    if (!job) {
      outcome.failed_because = job.error();
      return outcome;
    }
    const int rate = job->in.rate();
    auto helper = batch.ready_for(rate);
    if (!helper) {
      outcome.failed_because = helper.error();
      return outcome;
    }
    const auto rendered = run_job(**helper, *job, context.settings(rate), changes_at(plan, rate), label, context.args.quiet);
    if (rendered) {
      outcome.done = true;
      return outcome;
    }
    const std::string why = failure_text(rendered.error(), rate);
    if (attempt == 2 || !rendered.error().helper_ended || rendered.error().interrupted) {
      outcome.failed_because = attempt == 2 ? "again: " + why : why;
      return outcome;
    }
    outcome.retried_after = why;
    if (auto restarted = batch.restart(); !restarted) {
      outcome.failed_because = restarted.error();
      return outcome;
    }
  }
  return outcome;
}

void print_summary(const std::vector<Outcome>& outcomes, std::size_t total) {
  std::size_t done = 0;
  std::size_t retried = 0;
  for (const Outcome& o : outcomes) {
    done += o.done ? 1 : 0;
    retried += o.retried_after.empty() ? 0 : 1;
  }
  const std::size_t failed = outcomes.size() - done;
  std::printf("%zu of %zu files done (%zu retried), %zu failed", done, total, retried, failed);
  if (outcomes.size() < total) std::printf(", %zu not started", total - outcomes.size());
  std::printf("\n");
  for (const Outcome& o : outcomes) {
    if (!o.retried_after.empty()) {
      std::printf("  retried %s after %s%s\n", o.name.c_str(), o.retried_after.c_str(), o.done ? "; done" : "");
    }
    if (!o.done) std::printf("  failed  %s: %s\n", o.name.c_str(), o.failed_because.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int render_batch(const RenderContext& context) {
  const RenderArgs& args = context.args;
  const auto outs = outputs_of(args);
  if (!outs) {
    complain(outs.error());
    return 2;
  }
  // Only a running effect can say what the parameters named mean: one is asked before any file, so a
  // mistake in them fails the batch at once instead of every file.
  ParameterPlan plan;
  if (context.changes_parameters()) {
    auto asked = context.start_helper(static_cast<int>(client::Options{}.rate));
    if (!asked) {
      complain(asked.error());
      return 1;
    }
    auto planned = context.plan(*asked);
    if (!planned) {
      complain(planned.error());
      return 1;
    }
    plan = std::move(*planned);
  }

  std::error_code error;
  fs::create_directories(args.out_dir, error);
  if (error) {
    complain("can't make the folder " + args.out_dir + ": " + error.message());
    return 1;
  }

  BatchHelper batch(context);
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < args.batch.size() && !interrupted(); ++i) {
    const std::string label = "[" + std::to_string(i + 1) + "/" + std::to_string(args.batch.size()) + "] " +
                              fs::path(args.batch[i]).filename().string();
    outcomes.push_back(render_file(context, plan, batch, args.batch[i], (*outs)[i], label));
    if (!args.quiet) {
      const Outcome& o = outcomes.back();
      std::printf("%s: %s\n", label.c_str(), o.done ? (o.retried_after.empty() ? "done" : "done on the second try")
                                                    : ("failed: " + o.failed_because).c_str());
      std::fflush(stdout);
    }
  }
  print_summary(outcomes, args.batch.size());
  if (interrupted()) return interrupted_status();
  for (const Outcome& o : outcomes) {
    if (!o.done) return 1;
  }
  return 0;
}

}  // namespace tidewell_vsthost::tools
