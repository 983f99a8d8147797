#include "render.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interrupt.hpp"

namespace tidewell_vsthost::tools {
namespace {

float peak_of(std::span<const float> samples, float peak) {
  for (const float sample : samples) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// Block: the frames of one block, split into the two channels the helper takes, and the
// interleaved form files use. Owns its buffers; reused for every block of a render.
struct Block {
  Block(std::size_t frames, int channels)
      : interleaved(frames * static_cast<std::size_t>(channels)), left(frames), right(frames) {}

  void split(std::size_t frames, int channels) {
    if (channels == 1) {
      std::copy_n(interleaved.begin(), frames, left.begin());
      std::copy_n(interleaved.begin(), frames, right.begin());
      return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
      left[i] = interleaved[2 * i];
      right[i] = interleaved[2 * i + 1];
    }
  }

  // Frames [from, from + count) of the processed channels back into `interleaved`, from its start.
  void join(std::size_t from, std::size_t count, int channels) {
    if (channels == 1) {
      for (std::size_t i = 0; i < count; ++i) interleaved[i] = (left[from + i] + right[from + i]) * 0.5f;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      interleaved[2 * i] = left[from + i];
      interleaved[2 * i + 1] = right[from + i];
    }
  }

  std::vector<float> interleaved;
  std::vector<float> left;
  std::vector<float> right;
};

}  // namespace

std::expected<Rendered, RenderFailure> render(client::Helper& helper, SoundIn& in, SoundOut& out,
                                              const RenderSettings& settings, const ProgressReport& progress) {
  const int channels = in.channels();
  const std::size_t block_frames = settings.block;
  const std::uint64_t latency = helper.ready().latency;
  Block block(block_frames, channels);
  Rendered done;

  bool input_ended = false;
  std::uint64_t silence_left = 0;    // frames of silence still to feed after the input
  std::uint64_t skip_left = latency;  // output frames still to drop at the start
  std::uint64_t fed = 0;              // frames sent to the effect so far
  for (;;) {
    if (interrupted()) return std::unexpected(RenderFailure{.message = "interrupted", .frame = fed, .interrupted = true});
    std::size_t frames = 0;
    if (!input_ended) {
      const auto got = in.read(block.interleaved, block_frames);
      if (!got) return std::unexpected(RenderFailure{.message = got.error(), .frame = fed});
      frames = *got;
      done.frames_in += frames;
      done.peak_in = peak_of(std::span(block.interleaved).first(frames * static_cast<std::size_t>(channels)), done.peak_in);
      if (frames < block_frames) {
        input_ended = true;
        silence_left = latency + settings.tail_frames;
      }
    }
    if (input_ended) {
      const std::size_t silence = static_cast<std::size_t>(std::min<std::uint64_t>(block_frames - frames, silence_left));
      std::fill_n(block.interleaved.begin() + static_cast<std::ptrdiff_t>(frames * static_cast<std::size_t>(channels)),
                  silence * static_cast<std::size_t>(channels), 0.0f);
      frames += silence;
      silence_left -= silence;
    }
    if (frames == 0) break;

    block.split(frames, channels);
    if (auto processed = helper.process(std::span(block.left).first(frames), std::span(block.right).first(frames));
        !processed) {
      return std::unexpected(RenderFailure{.message = processed.error().message, .frame = fed, .helper_ended = processed.error().helper_ended()});
    }
    const std::uint64_t block_start = fed;
    fed += frames;

    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(skip_left, frames));
    skip_left -= skip;
    std::size_t keep = frames - skip;
    if (input_ended) {
      const std::uint64_t wanted = done.frames_in + settings.tail_frames;
      keep = static_cast<std::size_t>(std::min<std::uint64_t>(keep, wanted - done.frames_out));
    }
    block.join(skip, keep, channels);
    const auto kept = std::span<const float>(block.interleaved).first(keep * static_cast<std::size_t>(channels));
    if (auto written = out.write(kept, keep); !written) return std::unexpected(RenderFailure{.message = written.error(), .frame = block_start});
    done.frames_out += keep;
    done.peak_out = peak_of(kept, done.peak_out);
    if (progress) progress(std::min(fed, std::max(in.frames(), done.frames_in)), in.frames());
    if (input_ended && done.frames_out >= done.frames_in + settings.tail_frames) break;
  }
  return done;
}

}  // namespace tidewell_vsthost::tools
