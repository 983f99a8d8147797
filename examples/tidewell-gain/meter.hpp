#pragma once
// PeakMeter: the Peak reading the processor reports after each block. It jumps up to a louder block's
// peak at once and falls back at most 20 dB per second, so that a reading the editor samples every 33 ms
// shows the loud moments between its repaints instead of flickering. A plain value owned by the processor.

#include "vst3/types.hpp"

namespace tidewell_gain {

// How fast the reading falls back, in dB per second of processed sound.
inline constexpr double kPeakFallDbPerSecond = 20.0;

class PeakMeter {
 public:
  // Main thread, while not processing: the rate the fall is timed by.
  void set_rate(double sample_rate) noexcept { rate_ = sample_rate > 0.0 ? sample_rate : rate_; }
  // Main thread, while not processing: back to silence, for a fresh start.
  void reset() noexcept { reading_ = 0.0; }

  // The audio thread: the normalised reading after a block of `samples` samples whose loudest sample has
  // the magnitude `block_peak`.
  double next(float block_peak, vst3::int32 samples) noexcept;

 private:
  double rate_ = 44100.0;
  double reading_ = 0.0;
};

}  // namespace tidewell_gain
