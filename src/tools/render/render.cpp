#include "tools/render/render.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "tools/common/interrupt.hpp"

namespace tidewell_vsthost::tools {
namespace {

// The largest magnitude among the samples and `peak`. Eight running maxima, so that the compiler keeps
// them in registers (in one vector) instead of one chain of dependent steps.
float peak_of(std::span<const float> samples, float peak) {
  constexpr std::size_t LANES = 8;
  std::array<float, LANES> top{};
  std::size_t i = 0;
  for (; i + LANES <= samples.size(); i += LANES) {
    for (std::size_t lane = 0; lane < LANES; ++lane) {
      const float magnitude = std::fabs(samples[i + lane]);
      top[lane] = magnitude > top[lane] ? magnitude : top[lane];
    }
  }
  for (; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
  for (const float lane : top) peak = std::max(peak, lane);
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

  // Frames [from, from + count) of the processed channels into `interleaved`, from its start.
  void join(const client::BlockView& processed, std::size_t from, std::size_t count, int channels) {
    const float* l = processed.left.data() + from;
    const float* r = processed.right.data() + from;
    if (channels == 1) {
      for (std::size_t i = 0; i < count; ++i) interleaved[i] = (l[i] + r[i]) * 0.5f;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      interleaved[2 * i] = l[i];
      interleaved[2 * i + 1] = r[i];
    }
  }

  std::vector<float> interleaved;
  std::vector<float> left;
  std::vector<float> right;
};

}  // namespace

std::expected<Rendered, RenderFailure> render(client::Helper& helper, SoundIn& in, SoundOut& out,
                                              const RenderSettings& settings, const BlockChanges& changes,
                                              const ProgressReport& progress) {
  const int channels = in.channels();
  const auto width = static_cast<std::size_t>(channels);
  const std::size_t block_frames = settings.block;
  const std::uint64_t latency = helper.ready().latency;
  Block block(block_frames, channels);
  std::vector<client::Point> points;
  Rendered done;

  // Sent blocks whose replies are still to come: how long each is and where it starts in the input.
  // A few in flight keep the helper busy while this side reads and writes files.
  struct Sent {
    std::size_t frames;
    std::uint64_t start;
  };
  constexpr std::size_t IN_FLIGHT = 3;
  std::deque<Sent> sent;

  bool input_ended = false;
  bool all_sent = false;
  std::uint64_t silence_left = 0;     // frames of silence still to feed after the input
  std::uint64_t skip_left = latency;  // output frames still to drop at the start
  std::uint64_t fed = 0;              // frames sent to the effect so far
  const auto failed = [](const client::Failure& why, std::uint64_t at) {
    return std::unexpected(RenderFailure{.message = why.message, .frame = at, .helper_ended = why.helper_ended()});
  };
  while (!all_sent || !sent.empty()) {
    if (interrupted()) return std::unexpected(RenderFailure{.message = "interrupted", .frame = fed, .interrupted = true});
    if (!all_sent) {
      // The next block: the input's frames, then the latency's and the tail's worth of silence.
      std::size_t frames = 0;
      if (!input_ended) {
        const auto got = in.read(block.interleaved, block_frames);
        if (!got) return std::unexpected(RenderFailure{.message = got.error(), .frame = fed});
        frames = *got;
        done.frames_in += frames;
        done.peak_in = peak_of(std::span(block.interleaved).first(frames * width), done.peak_in);
        if (frames < block_frames) {
          input_ended = true;
          silence_left = latency + settings.tail_frames;
        }
      }
      if (input_ended) {
        const auto silence = static_cast<std::size_t>(std::min<std::uint64_t>(block_frames - frames, silence_left));
        std::fill_n(block.interleaved.begin() + static_cast<std::ptrdiff_t>(frames * width), silence * width, 0.0f);
        frames += silence;
        silence_left -= silence;
        all_sent = silence_left == 0;
      }
      if (frames > 0) {
        block.split(frames, channels);
        const auto left = std::span(block.left).first(frames);
        const auto right = std::span(block.right).first(frames);
        points.clear();
        changes.points_for(fed, frames, points);
        if (auto ok = changes.empty() ? helper.send_block(left, right) : helper.send_block(left, right, points); !ok) {
          return failed(ok.error(), fed);
        }
        sent.push_back({frames, fed});
        fed += frames;
      }
    }
    if (sent.empty() || (!all_sent && sent.size() < IN_FLIGHT)) continue;

    // The oldest block's reply, less what the latency delays, goes to the file.
    const Sent oldest = sent.front();
    sent.pop_front();
    const auto processed = helper.receive_block();
    if (!processed) return failed(processed.error(), oldest.start);
    const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(skip_left, oldest.frames));
    skip_left -= skip;
    std::size_t keep = oldest.frames - skip;
    if (input_ended) {
      keep = static_cast<std::size_t>(std::min<std::uint64_t>(keep, done.frames_in + settings.tail_frames - done.frames_out));
    }
    block.join(*processed, skip, keep, channels);
    const auto kept = std::span<const float>(block.interleaved).first(keep * width);
    if (auto written = out.write(kept, keep); !written) {
      return std::unexpected(RenderFailure{.message = written.error(), .frame = oldest.start});
    }
    done.frames_out += keep;
    done.peak_out = peak_of(kept, done.peak_out);
    if (progress) progress(std::min(oldest.start + oldest.frames, std::max(in.frames(), done.frames_in)), in.frames());
  }
  return done;
}

}  // namespace tidewell_vsthost::tools
