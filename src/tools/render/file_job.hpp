#pragma once
// One input file checked and run through a helper into a complete output file.

#include <expected>
#include <filesystem>
#include <string>

#include "tools/render/render.hpp"
#include "tools/render/sound_in.hpp"

namespace tidewell_vsthost::tools {

// FileJob: one input file opened and checked, and where and in which format its output goes.
// Owns the open input; owned by a render.
struct FileJob {
  SoundIn in;
  std::filesystem::path out;
  int format = 0;  // libsndfile's, for out
};

// Opens `in` and checks that it can be rendered into `out`: one or two channels, a rate effects run
// at, an output format its extension names, and `out` not being `in` itself. The reason otherwise.
std::expected<FileJob, std::string> prepare(const std::filesystem::path& in, const std::filesystem::path& out);

// Renders the job through `helper`, with `changes`, into a temporary file that becomes `out` only once
// complete, with a progress bar labelled `label` (on a terminal, unless `quiet`). Caller's thread.
std::expected<Rendered, RenderFailure> run_job(client::Helper& helper, FileJob& job, const RenderSettings& settings,
                                               const BlockChanges& changes, const std::string& label, bool quiet);

// The failure as a sentence: "it crashed (segmentation fault) at 0:00.021 (sample 1,024)".
std::string failure_text(const RenderFailure& failure, int rate);

}  // namespace tidewell_vsthost::tools
