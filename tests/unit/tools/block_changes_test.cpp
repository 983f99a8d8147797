// Lanes cut into block points: an effect that moves as the example does (ramping from where it stood
// to a block's first point, straight between points, holding after the last, the later of two points
// at one offset holding from there) follows each lane exactly at every sample, whatever the block
// size; start values reach the first block only and yield to a lane of the same parameter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "tools/render/block_changes.hpp"
#include "tools/render/parameter_plan.hpp"

namespace {

using namespace tidewell_vsthost;
using tools::BlockChanges;
using tools::Lane;
using tools::lane_value;

// PointFollower: the course an effect takes through a block's points, per parameter, starting each
// parameter at an arbitrary value no render set. Owns the values the blocks left.
class PointFollower {
 public:
  // The value of every parameter with points, or a value already set, at each sample of the block.
  std::map<std::uint32_t, std::vector<double>> run(const std::vector<client::Point>& points, std::size_t frames) {
    std::map<std::uint32_t, std::vector<client::Point>> by_id;
    for (const client::Point& p : points) by_id[p.id].push_back(p);
    for (const auto& [id, mine] : by_id) {
      for (std::size_t k = 1; k < mine.size(); ++k) EXPECT_LE(mine[k - 1].offset, mine[k].offset) << "id " << id;
      if (!current_.contains(id)) current_[id] = UNSET;
    }
    std::map<std::uint32_t, std::vector<double>> values;
    for (auto& [id, now] : current_) {
      const auto& mine = by_id[id];
      std::vector<double>& out = values[id];
      for (std::size_t i = 0; i < frames; ++i) out.push_back(value_at(mine, now, i));
      if (!mine.empty()) now = mine.back().value;
    }
    return values;
  }

  static constexpr double UNSET = 0.123456;

 private:
  static double value_at(const std::vector<client::Point>& points, double start, std::size_t i) {
    std::size_t next = 0;
    while (next < points.size() && points[next].offset <= i) ++next;
    if (points.empty()) return start;
    if (next == 0) {
      const client::Point& first = points.front();
      return start + (first.value - start) * static_cast<double>(i) / static_cast<double>(first.offset);
    }
    const client::Point& at = points[next - 1];
    if (next == points.size() || at.offset == i) return at.value;
    const client::Point& to = points[next];
    return at.value + (to.value - at.value) * static_cast<double>(i - at.offset) / static_cast<double>(to.offset - at.offset);
  }

  std::map<std::uint32_t, double> current_;
};

TEST(LaneValue, HoldsBeforeTheFirstAndAfterTheLastRampsBetweenAndStepsAtASharedSample) {
  const Lane lane{0, {{100, 0.2}, {300, 0.6}, {400, 1.0}, {400, 0.0}, {500, 0.5}}};
  const struct {
    std::uint64_t sample;
    double expected;
  } cases[] = {
      {0, 0.2}, {99, 0.2}, {100, 0.2}, {200, 0.4}, {250, 0.5}, {300, 0.6},
      {350, 0.8},  // on the line to the first of the two points at 400
      {400, 0.0},  // the later of the two holds from its sample on
      {450, 0.25}, {500, 0.5}, {1000000, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_NEAR(lane_value(lane, c.sample), c.expected, 1e-15);
  }
  EXPECT_EQ(lane_value(Lane{3, {{7, 0.9}}}, 0), 0.9);
  EXPECT_EQ(lane_value(Lane{3, {{7, 0.9}}}, 8), 0.9);
}

TEST(BlockChanges, AnEffectFollowingTheBlockPointsIsOnEveryLaneAtEverySample) {
  const std::vector<Lane> lanes{
      {0, {{0, 0.8}, {1000, 0.0}}},                                 // from the first sample
      {5, {{130, 0.1}, {130, 0.9}, {300, 0.4}, {640, 0.4}, {641, 1.0}}},  // a step, a plateau, a jump
      {9, {{64, 0.5}}},                                              // one point, on a block's edge for 64
      {2, {{2000, 0.3}, {2100, 0.7}}},                               // after the render's end
  };
  const std::vector<client::Point> start{{7, 0, 0.25}, {0, 0, 0.1}};  // id 0 is a lane's: the lane wins
  const BlockChanges changes(start, lanes);
  constexpr std::uint64_t TOTAL = 1200;
  for (const std::size_t block : {1, 16, 64, 100, 129, 4096}) {
    SCOPED_TRACE(block);
    PointFollower effect;
    std::vector<client::Point> points;
    for (std::uint64_t at = 0; at < TOTAL; at += block) {
      const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(block, TOTAL - at));
      points.clear();
      changes.points_for(at, frames, points);
      for (const client::Point& p : points) ASSERT_LT(p.offset, frames);
      const auto values = effect.run(points, frames);
      for (const Lane& lane : lanes) {
        const auto& got = values.at(lane.id);
        for (std::size_t i = 0; i < frames; ++i) {
          ASSERT_NEAR(got[i], lane_value(lane, at + i), 1e-12) << "id " << lane.id << " at sample " << at + i;
        }
      }
      for (std::size_t i = 0; i < frames; ++i) ASSERT_EQ(values.at(7)[i], 0.25) << "the start value holds";
    }
  }
}

TEST(BlockChanges, StartValuesGoInTheFirstBlockOnlyAndAStillLaneSendsNothing) {
  const BlockChanges changes({{4, 0, 0.5}, {1, 0, 0.75}}, {Lane{2, {{10, 0.2}, {20, 0.4}}}});
  std::vector<client::Point> points;
  changes.points_for(0, 8, points);
  using P = client::Point;
  // Grouped by parameter: the start values as given, then the lane's value before its first point.
  EXPECT_EQ(points, (std::vector<P>{{4, 0, 0.5}, {1, 0, 0.75}, {2, 0, 0.2}, {2, 7, 0.2}}));

  points.clear();
  changes.points_for(8, 8, points);  // samples 8..15: the ramp starts at 10
  EXPECT_EQ(points, (std::vector<P>{{2, 0, 0.2}, {2, 2, 0.2}, {2, 7, 0.2 + 0.2 * 5 / 10}}));

  points.clear();
  changes.points_for(16, 8, points);  // 16..23: reaches 0.4 at 20 and holds
  EXPECT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1], (P{2, 4, 0.4}));
  EXPECT_EQ(points[2], (P{2, 7, 0.4}));

  for (const std::uint64_t still : {24u, 4096u}) {
    points.clear();
    changes.points_for(still, 8, points);
    EXPECT_TRUE(points.empty()) << "after the lane's last point, at " << still;
  }
  EXPECT_TRUE(BlockChanges().empty());
  EXPECT_FALSE(changes.empty());
}

TEST(BlockChanges, TimesBecomeSamplesRoundedAtTheFilesRate) {
  tools::ParameterPlan plan;
  plan.lanes.push_back({3, {{0.0, 0.0}, {0.5, 1.0}, {1.00001, 0.5}}});
  // At 44100 Hz: 0.5 s is sample 22050 and 1.00001 s rounds to 44100.
  const BlockChanges at_44k = tools::changes_at(plan, 44100);
  std::vector<client::Point> points;
  at_44k.points_for(44090, 16, points);
  EXPECT_EQ(points, (std::vector<client::Point>{{3, 0, 1.0 - 0.5 * 22040.0 / 22050.0}, {3, 10, 0.5}, {3, 15, 0.5}}));
}

}  // namespace
