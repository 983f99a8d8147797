// A block's points shared out to its pieces: each point in its piece at a relative offset, and a ramp
// from one piece into another cut at the pieces' edges on its line, so the pieces move as the whole.

#include <gtest/gtest.h>

#include <vector>

#include "proto/piece_points.hpp"

namespace {

namespace proto = tidewell_vsthost::proto;
using Points = std::vector<proto::Point>;

TEST(PiecePoints, EachPieceGetsItsPointsAndTheLineAtItsEdges) {
  // Parameter 1 ramps 0 -> 1 from sample 0 to sample 30; parameter 2 has one point at 25 (where it
  // came from is the plug-in's, so nothing is made up before it); parameter 3 sits at 5 and 9.
  const Points points{{1, 0, 0.0}, {1, 30, 1.0}, {2, 25, 0.5}, {3, 5, 0.2}, {3, 9, 0.4}};
  struct Case {
    std::size_t start, n;
    Points expected;
  };
  const Case cases[] = {
      {0, 10, {{1, 0, 0.0}, {1, 9, 0.3}, {3, 5, 0.2}, {3, 9, 0.4}}},
      {10, 10, {{1, 0, 10.0 / 30.0}, {1, 9, 19.0 / 30.0}}},
      {20, 10, {{1, 0, 20.0 / 30.0}, {1, 9, 29.0 / 30.0}, {2, 5, 0.5}}},
      {30, 10, {{1, 0, 1.0}}},
      {40, 10, {}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "samples " << c.start << ".." << c.start + c.n);
    Points got;
    proto::piece_points(points, c.start, c.n, got);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.expected[i].id) << i;
      EXPECT_EQ(got[i].offset, c.expected[i].offset) << i;
      EXPECT_DOUBLE_EQ(got[i].value, c.expected[i].value) << i;
    }
  }
}

TEST(PiecePoints, TheWholeBlockAsOnePieceIsUnchangedAndOutKeepsWhatItHeld) {
  const Points points{{4, 0, 0.25}, {4, 3, 0.25}, {4, 3, 0.75}, {7, 2, 1.0}};
  Points got{{9, 9, 9.0}};
  proto::piece_points(points, 0, 4, got);
  EXPECT_EQ(got, (Points{{9, 9, 9.0}, {4, 0, 0.25}, {4, 3, 0.25}, {4, 3, 0.75}, {7, 2, 1.0}}));
}

}  // namespace
