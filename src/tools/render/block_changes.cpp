#include "tools/render/block_changes.hpp"

#include <algorithm>

namespace tidewell_vsthost::tools {
namespace {

bool before(const LanePoint& point, std::uint64_t sample) { return point.sample < sample; }
bool after(std::uint64_t sample, const LanePoint& point) { return sample < point.sample; }

}  // namespace

double lane_value(const Lane& lane, std::uint64_t sample) {
  const auto& points = lane.points;
  // The first point later than `sample`; the one before it is the last at or before `sample`.
  const auto next = std::upper_bound(points.begin(), points.end(), sample, after);
  if (next == points.begin()) return points.front().value;
  const LanePoint& at = *std::prev(next);
  if (next == points.end() || at.sample == sample) return at.value;
  const double part = static_cast<double>(sample - at.sample) / static_cast<double>(next->sample - at.sample);
  return at.value + (next->value - at.value) * part;
}

BlockChanges::BlockChanges(std::vector<client::Point> start, std::vector<Lane> lanes) : lanes_(std::move(lanes)) {
  std::erase_if(lanes_, [](const Lane& lane) { return lane.points.empty(); });
  for (const client::Point& point : start) {
    const bool automated = std::any_of(lanes_.begin(), lanes_.end(), [&](const Lane& lane) { return lane.id == point.id; });
    if (!automated) start_.push_back(client::Point{point.id, 0, point.value});
  }
}

void BlockChanges::points_for(std::uint64_t start, std::size_t frames, std::vector<client::Point>& out) const {
  if (frames == 0) return;
  if (start == 0) out.insert(out.end(), start_.begin(), start_.end());
  const std::uint64_t last = start + frames - 1;
  for (const Lane& lane : lanes_) {
    // Before its first point and after its last a lane holds still: the effect keeps the value it has,
    // which the first block gave it and a block ending on a lane's last point left it at.
    if (start != 0 && (lane.points.front().sample > last || lane.points.back().sample < start)) continue;
    const auto from = std::lower_bound(lane.points.begin(), lane.points.end(), start, before);
    const auto to = std::upper_bound(from, lane.points.end(), last, after);
    // The effect ramps from where the last block left it to the first point: one at sample 0 pins it.
    if (from == to || from->sample != start) out.push_back({lane.id, 0, lane_value(lane, start)});
    for (auto point = from; point != to; ++point) {
      out.push_back({lane.id, static_cast<std::uint32_t>(point->sample - start), point->value});
    }
    if (out.back().offset != frames - 1) {
      out.push_back({lane.id, static_cast<std::uint32_t>(frames - 1), lane_value(lane, last)});
    }
  }
}

}  // namespace tidewell_vsthost::tools

