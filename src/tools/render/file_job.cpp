/*
 * Takes one input file through checking, rendering and committing its output. prepare opens the
 * input and settles the output format without creating any output; run_job then renders into a
 * SoundOut and commits it only on success. A failure at either stage comes back as a value, which
 * failure_text can word with its position.
 */
#include "tools/render/file_job.hpp"

#include <system_error>
#include <utility>

#include "proto/limits.hpp"
#include "tools/common/progress.hpp"
#include "tools/common/text.hpp"
#include "tools/render/out_format.hpp"
#include "tools/render/sound_out.hpp"

namespace tidewell_vsthost::tools {
namespace {

namespace fs = std::filesystem;


// Compares the files themselves, not the spelling of their paths, so a link to the input is found
// too. An error counts as "not the same", which lets an output that doesn't exist yet through.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

}  // namespace

std::expected<FileJob, std::string> prepare(const fs::path& in, const fs::path& out) {
  if (same_file(in, out)) return std::unexpected(out.string() + " is the input itself; write the output elsewhere");
  auto sound = SoundIn::open(in);
  if (!sound) return std::unexpected(sound.error());
  if (sound->channels() > 2) {
    return std::unexpected(in.string() + " has " + std::to_string(sound->channels()) +
                           " channels; only mono and stereo files can be rendered");
  }
  // The helper would quietly hold any other rate to its bounds.
  if (std::cmp_less(sound->rate(), proto::MIN_RATE) || std::cmp_greater(sound->rate(), proto::MAX_RATE)) {
    return std::unexpected(in.string() + " is at " + std::to_string(sound->rate()) + " Hz; effects run at " +
                           std::to_string(proto::MIN_RATE) + " to " + std::to_string(proto::MAX_RATE) + " Hz");
  }
  // Asked after the channel and rate checks because the choice of encoding depends on both.
  const auto format = out_format(out, sound->channels(), sound->rate());
  if (!format) return std::unexpected(format.error());
  return FileJob{std::move(*sound), out, *format};
}

// The batch calls prepare again before its second try, so each try gets a newly opened input.
std::expected<Rendered, RenderFailure> run_job(client::Helper& helper, FileJob& job, const RenderSettings& settings,
                                               const BlockChanges& changes, const std::string& label, bool quiet) {
  auto out = SoundOut::create(job.out, job.format, job.in.channels(), job.in.rate());
  if (!out) return std::unexpected(RenderFailure{.message = out.error()});
  std::expected<Rendered, RenderFailure> rendered;
  {
    // The progress display lives only in this block, so it is gone before the commit and before
    // the caller reports a result.
    Progress progress(label, job.in.rate(), quiet);
    rendered = render(helper, job.in, *out, settings, changes,
                      [&progress](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
  }
  if (!rendered) return rendered;  // the temporary file goes with `out`
  if (auto committed = out->commit(); !committed) return std::unexpected(RenderFailure{.message = committed.error()});
  return rendered;
}

std::string failure_text(const RenderFailure& failure, int rate) {
  // Failures such as an output that can't be created carry no frame, and their message stands
  // alone.
  if (!failure.frame) return failure.message;
  return failure.message + " at " + position_text(*failure.frame, rate);
}

}  // namespace tidewell_vsthost::tools
