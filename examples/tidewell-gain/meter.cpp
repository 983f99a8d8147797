#include "meter.hpp"

#include "params.hpp"

namespace tidewell_gain {

double PeakMeter::next(float block_peak, vst3::int32 samples) noexcept {
  // The normalised scale is linear in dB, so a fall in dB is a fall by a fixed share of it.
  const double fall = kPeakFallDbPerSecond / -kPeakFloorDb * (samples > 0 ? samples : 0) / rate_;
  const double fallen = reading_ - fall;
  const double now = peak_normalized(block_peak);
  reading_ = now > fallen ? now : fallen > 0.0 ? fallen : 0.0;
  return reading_;
}

}  // namespace tidewell_gain
