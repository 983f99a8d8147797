#pragma once
// A render's parameter changes cut into the points each block carries, so that an effect moving
// linearly from point to point within a block follows the whole course sample by sample.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tidewell/client/parameters.hpp"

namespace tidewell_vsthost::tools {

// LanePoint: a parameter reaches `value` (normalized) at input sample `sample`. A plain value.
struct LanePoint {
  std::uint64_t sample = 0;
  double value = 0;

  friend bool operator==(const LanePoint&, const LanePoint&) = default;
};

// Lane: one parameter's course: held at the first point's value before it, a straight line from
// each point to the next, held at the last point's value after it. Points in sample order; of points
// at the same sample the last holds from that sample on, the first ends the line coming in.
// A plain value.
struct Lane {
  std::uint32_t id = 0;
  std::vector<LanePoint> points;
};

// The lane's value at `sample`. The lane has points.
double lane_value(const Lane& lane, std::uint64_t sample);

// BlockChanges: the changes of one render: values set at its first sample, and lanes. A plain value.
class BlockChanges {
 public:
  BlockChanges() = default;
  // `start`: values for sample 0 (a lane's own course wins over a start value for its parameter).
  BlockChanges(std::vector<client::Point> start, std::vector<Lane> lanes);

  bool empty() const noexcept { return start_.empty() && lanes_.empty(); }

  // Appends the points of the block of `frames` (at least one) input samples from `start` to `out`,
  // offsets within the block, grouped by parameter in offset order: the start values in the first
  // block; for each lane that moves within the block (or before it, since the sample before the
  // block), points on its course at the block's first and last sample and every lane point between;
  // and in the first block every lane's value at its first sample.
  void points_for(std::uint64_t start, std::size_t frames, std::vector<client::Point>& out) const;

 private:
  std::vector<client::Point> start_;
  std::vector<Lane> lanes_;
};

}  // namespace tidewell_vsthost::tools
