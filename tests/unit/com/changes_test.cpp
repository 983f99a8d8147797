// Changes and Queue through their IParameterChanges and IParamValueQueue pointers: the changes of
// one block built from the edit list, and what a plug-in may add to them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "unit/com/as_plugin.hpp"
#include "helper/com/changes.hpp"
#include "vst3/vst3.hpp"

namespace {

using namespace tidewell_vsthost::helper;
using com_test::count_of;

using Point = std::pair<vst3::int32, double>;

// Reads a queue through its interface alone, as pairs of offset and value. It uses EXPECT because
// an ASSERT can't be used in a function that returns a value.
std::vector<Point> points_of(vst3::IParamValueQueue* queue) {
  std::vector<Point> points;
  for (vst3::int32 i = 0; i < queue->getPointCount(); ++i) {
    // No test expects a point of -1 and -1.0, so an output left unwritten shows up in the
    // comparison.
    Point p{-1, -1.0};
    EXPECT_EQ(queue->getPoint(i, &p.first, &p.second), vst3::kResultOk);
    points.push_back(p);
  }
  return points;
}

// The changes of the block whose pending edits are `edits`, seen as the processor sees them.
vst3::Ref<vst3::IParameterChanges> block_changes(const std::vector<com::Edit>& edits) {
  // The result is held by its interface, so the tests reach the object through interface calls
  // only.
  return com::Changes::of(edits);
}

TEST(Changes, OneQueuePerIdInFirstSeenOrderWithOnePointPerEdit) {
  // Id 5 comes first and gets queue 0 with both 0.2 and 0.4; id 7 gets queue 1. The later edit
  // doesn't replace the earlier one, and both sit at offset 0.
  auto changes = block_changes({{5, 0.2}, {7, 0.9}, {5, 0.4}});
  ASSERT_EQ(changes->getParameterCount(), 2);
  vst3::IParamValueQueue* first = changes->getParameterData(0);
  vst3::IParamValueQueue* second = changes->getParameterData(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->getParameterId(), 5u);
  EXPECT_EQ(points_of(first), (std::vector<Point>{{0, 0.2}, {0, 0.4}}));
  EXPECT_EQ(second->getParameterId(), 7u);
  EXPECT_EQ(points_of(second), (std::vector<Point>{{0, 0.9}}));

  // Borrowed: the Changes holds each queue's only reference.
  EXPECT_EQ(count_of(first), 1u);
  EXPECT_EQ(count_of(second), 1u);
}

TEST(Changes, ManyEditsKeepTheirOrderPerId) {
  std::vector<com::Edit> edits;
  // The ids take turns 0, 1, 2, so each queue ends up with 100 points, and a queue's index equals
  // its id because 0, 1 and 2 are first seen in that order.
  for (int i = 0; i < 300; ++i) edits.emplace_back(static_cast<std::uint32_t>(i % 3), i / 1000.0);
  auto changes = block_changes(edits);
  ASSERT_EQ(changes->getParameterCount(), 3);
  for (vst3::int32 q = 0; q < 3; ++q) {
    vst3::IParamValueQueue* queue = changes->getParameterData(q);
    EXPECT_EQ(queue->getParameterId(), static_cast<vst3::ParamID>(q));
    std::vector<Point> expected;
    // Queue 1 must hold 0.001, 0.004, 0.007 and so on. The same division as above gives the same
    // doubles, so exact comparison works.
    for (int i = q; i < 300; i += 3) expected.emplace_back(0, i / 1000.0);
    EXPECT_EQ(points_of(queue), expected);
  }
}

TEST(Changes, IndexesOutsideTheListGiveNull) {
  // Two queues make 0 and 1 the valid indexes, so 2 is the first one past the end.
  auto changes = block_changes({{5, 0.2}, {7, 0.9}});
  EXPECT_EQ(changes->getParameterData(-1), nullptr);
  EXPECT_EQ(changes->getParameterData(2), nullptr);
  EXPECT_EQ(changes->getParameterData(std::numeric_limits<vst3::int32>::min()), nullptr);
  // No edits still give a usable object, one without queues, and not a null reference.
  EXPECT_EQ(block_changes({})->getParameterCount(), 0);
  EXPECT_EQ(block_changes({})->getParameterData(0), nullptr);
}

TEST(Changes, AddParameterDataFindsAnIdOrAppendsAnEmptyQueue) {
  auto changes = block_changes({{5, 0.2}, {7, 0.9}});
  // Kept to compare by address: asking for an id already present must give this same queue, not a
  // copy.
  vst3::IParamValueQueue* five = changes->getParameterData(0);

  const vst3::ParamID present = 5;
  // -9 is no possible index, so it shows whether the call wrote one.
  vst3::int32 index = -9;
  EXPECT_EQ(changes->addParameterData(&present, &index), five);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(changes->getParameterCount(), 2);

  const vst3::ParamID fresh = 11;
  index = -9;
  vst3::IParamValueQueue* added = changes->addParameterData(&fresh, &index);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(changes->getParameterCount(), 3);
  EXPECT_EQ(changes->getParameterData(2), added);
  EXPECT_EQ(added->getParameterId(), 11u);
  EXPECT_EQ(added->getPointCount(), 0);
  EXPECT_EQ(count_of(added), 1u);

  // Without an index pointer, and a second time for the same new id.
  EXPECT_EQ(changes->addParameterData(&fresh, nullptr), added);
  EXPECT_EQ(changes->getParameterCount(), 3);

  index = -9;
  // A null id is refused before anything happens: no index is written and no queue is added.
  EXPECT_EQ(changes->addParameterData(nullptr, &index), nullptr);
  EXPECT_EQ(index, -9);
  EXPECT_EQ(changes->getParameterCount(), 3);
}

TEST(Queue, GetPointChecksTheIndexAndItsOutputs) {
  // Both edits share an id, so there is one queue with points 0 and 1.
  auto changes = block_changes({{5, 0.2}, {5, 0.4}});
  vst3::IParamValueQueue* queue = changes->getParameterData(0);
  for (const vst3::int32 bad : {-1, 2, std::numeric_limits<vst3::int32>::max()}) {
    SCOPED_TRACE(bad);
    vst3::int32 offset = -7;
    double value = -7.0;
    EXPECT_EQ(queue->getPoint(bad, &offset, &value), vst3::kInvalidArgument);
    EXPECT_EQ(offset, -7);
    EXPECT_EQ(value, -7.0);
  }
  vst3::int32 offset = -7;
  double value = -7.0;
  // Index 1 exists, so only the null output can be the cause of the refusal. The other output must
  // stay as it was, which means both are checked before either is written.
  EXPECT_EQ(queue->getPoint(1, nullptr, &value), vst3::kInvalidArgument);
  EXPECT_EQ(queue->getPoint(1, &offset, nullptr), vst3::kInvalidArgument);
  EXPECT_EQ(offset, -7);
  EXPECT_EQ(value, -7.0);
}

TEST(Queue, AddPointAppendsEvenDuplicatesAndReportsTheIndex) {
  auto changes = block_changes({{5, 0.2}});
  // The queue already holds one point, so the first one added gets index 1. The 0.7 point takes
  // index 2 although nobody asks for it, which is why the next reports 3.
  vst3::IParamValueQueue* queue = changes->getParameterData(0);
  vst3::int32 index = -9;
  EXPECT_EQ(queue->addPoint(0, 0.2, &index), vst3::kResultOk);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(queue->addPoint(0, 0.7, nullptr), vst3::kResultOk);
  EXPECT_EQ(queue->addPoint(64, 0.1, &index), vst3::kResultOk);
  EXPECT_EQ(index, 3);
  // An offset of 0 after one of 64 still goes to the end, at index 4.
  EXPECT_EQ(queue->addPoint(0, 0.3, &index), vst3::kResultOk);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(points_of(queue), (std::vector<Point>{{0, 0.2}, {0, 0.2}, {0, 0.7}, {64, 0.1}, {0, 0.3}}))
      << "points are never sorted or merged";
}

TEST(Changes, ReleasesItsQueuesAndAQueueKeptByThePluginSurvives) {
  // detach hands the reference over to the test, which can then release it by hand and see the
  // count reach 0.
  vst3::IParameterChanges* changes = block_changes({{5, 0.2}, {7, 0.9}}).detach();
  vst3::IParamValueQueue* kept = changes->getParameterData(1);
  // Two references: the one held by the Changes and the one taken here. Without the second, the
  // queue would go away together with the Changes.
  EXPECT_EQ(kept->addRef(), 2u);
  EXPECT_EQ(changes->release(), 0u);
  // Called after the Changes is gone, so a queue must not rely on its owner for its id or points.
  EXPECT_EQ(kept->getParameterId(), 7u);
  EXPECT_EQ(points_of(kept), (std::vector<Point>{{0, 0.9}}));
  EXPECT_EQ(kept->release(), 0u) << "the Changes must have dropped its reference";
}

}  // namespace
