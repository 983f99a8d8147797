#pragma once
// GainCurve: the Gain of one block, sample by sample, from the block's start value and the host's Gain
// points. The value moves linearly (in normalised value) from the start value, anchored at sample 0, to
// each point in turn, and holds the last point's value to the block's end. A plain value made on the
// audio thread for one block; it borrows the host's queue for that block only and allocates nothing.

#include <span>

#include "vst3/host.hpp"

namespace tidewell_gain {

class GainCurve {
 public:
  // `start`: the normalised value before the block; `points`: the block's Gain points, or null for none.
  GainCurve(double start, vst3::IParamValueQueue* points, vst3::int32 samples) noexcept;

  // The amplitude factors of the next out.size() samples of the block, continuing from the last call.
  void fill(std::span<double> out) noexcept;

  // The normalised value the block ends on: its last usable point's, else the start value.
  double end_value() const noexcept { return end_; }

 private:
  // Makes the next usable point the segment's target; false when none is left.
  bool take_next_point() noexcept;
  double value_at(vst3::int32 sample) noexcept;

  vst3::IParamValueQueue* points_;
  vst3::int32 count_ = 0;
  vst3::int32 next_ = 0;  // index of the next point to read
  vst3::int32 last_sample_;
  vst3::int32 position_ = 0;  // the next sample fill() gives
  // The segment being followed: from (from_, from_value_) to (to_, to_value_) when has_target_.
  vst3::int32 from_ = 0;
  double from_value_;
  vst3::int32 to_ = 0;
  double to_value_ = 0.0;
  double slope_ = 0.0;  // per sample
  bool has_target_ = false;
  // The factor of the value last converted: held stretches cost one conversion, not one per sample.
  double factor_value_ = -1.0;
  double factor_ = 0.0;
  double end_;
};

}  // namespace tidewell_gain
