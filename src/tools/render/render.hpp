#pragma once
// One audio file through a running helper's effect into an output file, aligned with the input: the
// effect's latency is fed as silence at the end and dropped at the start.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "tidewell/client/helper.hpp"
#include "tools/render/block_changes.hpp"
#include "tools/render/sound_in.hpp"
#include "tools/render/sound_out.hpp"

namespace tidewell_vsthost::tools {

// RenderSettings: how a file is cut into blocks and what is kept after it. A plain value.
struct RenderSettings {
  std::uint32_t block = 4096;    // frames per block
  std::uint64_t tail_frames = 0;  // frames kept after the input's end (a reverb's tail)
};

// Rendered: what a finished render did. A plain value.
struct Rendered {
  std::uint64_t frames_in = 0;
  std::uint64_t frames_out = 0;
  float peak_in = 0.0f;
  float peak_out = 0.0f;
};

// RenderFailure: why a render stopped, and where in the input. A plain value.
struct RenderFailure {
  std::string message{};
  std::optional<std::uint64_t> frame{};  // the input frame the failing block started at
  bool helper_ended = false;           // the helper crashed or stopped answering: a new one may do better
  bool interrupted = false;
};

// Reports `done` of `total` input frames (total 0 when unknown). Caller's thread.
using ProgressReport = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Renders all of `in` into `out` (not committed) through `helper`, each block with its points of
// `changes` (none: plain blocks). Mono files go through as left = right and come back as the mean of
// both. Caller's thread; stops between blocks when interrupted() says so.
std::expected<Rendered, RenderFailure> render(client::Helper& helper, SoundIn& in, SoundOut& out,
                                              const RenderSettings& settings, const BlockChanges& changes,
                                              const ProgressReport& progress);

}  // namespace tidewell_vsthost::tools
