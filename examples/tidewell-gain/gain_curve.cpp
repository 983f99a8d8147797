#include "gain_curve.hpp"

#include <algorithm>
#include <optional>

#include "params.hpp"

namespace tidewell_gain {

using namespace vst3;

GainCurve::GainCurve(double start, IParamValueQueue* points, int32 samples) noexcept
    : points_(points), last_sample_(samples > 0 ? samples - 1 : 0), from_value_(start), end_(start) {
  count_ = points_ != nullptr ? std::max(points_->getPointCount(), 0) : 0;
  // The value the next block starts from, known before any sample is made (even when none is).
  for (int32 i = count_ - 1; i >= 0; --i) {
    int32 offset = 0;
    double value = 0.0;
    if (points_->getPoint(i, &offset, &value) != kResultOk) continue;
    if (const auto v = normalized(value)) {
      end_ = *v;
      break;
    }
  }
  has_target_ = take_next_point();
}

bool GainCurve::take_next_point() noexcept {
  while (next_ < count_) {
    int32 offset = 0;
    double value = 0.0;
    const bool read = points_->getPoint(next_++, &offset, &value) == kResultOk;
    const auto v = read ? normalized(value) : std::nullopt;
    if (!v) continue;  // NaN or unreadable: the curve goes on to the next point
    // Out of order or outside the block: taken at the nearest sample the curve can still reach, so a
    // point never moves the curve backwards in time and the block always ends on the last point.
    to_ = std::clamp(offset, from_, std::max(from_, last_sample_));
    to_value_ = *v;
    slope_ = to_ > from_ ? (to_value_ - from_value_) / static_cast<double>(to_ - from_) : 0.0;
    return true;
  }
  return false;
}

double GainCurve::value_at(int32 sample) noexcept {
  // Every point at or before this sample has been reached; of points sharing an offset the later wins.
  while (has_target_ && sample >= to_) {
    from_ = to_;
    from_value_ = to_value_;
    has_target_ = take_next_point();
  }
  if (!has_target_) return from_value_;
  return from_value_ + slope_ * static_cast<double>(sample - from_);
}

void GainCurve::fill(std::span<double> out) noexcept {
  for (double& factor : out) {
    const double value = value_at(position_++);
    if (value != factor_value_) {
      factor_value_ = value;
      factor_ = gain_factor(value);
    }
    factor = factor_;
  }
}

}  // namespace tidewell_gain
