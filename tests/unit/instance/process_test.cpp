// Blocks through the fixture: the transformation lands in place, the block length rules, the edits
// delivered as parameter changes, and a failing block.

#include <gtest/gtest.h>

#include "instance_fixture.hpp"

namespace {

using namespace instance_test;
namespace command = fixture::effect::command;

TEST(InstanceProcess, TransformsTheChannelsInPlaceWithoutChangesWhenNoEditsArePending) {
  Fixture fixture;
  auto instance = fixture.created("Gain");
  std::vector<float> left{1.0f, -2.5f, 0.25f}, right{3.0f, 0.0f, -1.0f};
  ASSERT_TRUE(instance->process(left, right));
  EXPECT_EQ(left, (std::vector<float>{2.0f, -5.0f, 0.5f}));
  EXPECT_EQ(right, (std::vector<float>{2.0f, -1.0f, -2.0f}));
  // The fixture checks the rest of the process data itself and would say MALFORMED or UNZEROED.
  EXPECT_EQ(fixture.log(), (Lines{"component process n=3 changes=null"}));
}

TEST(InstanceProcess, ProcessesAtMostMaxBlockAndTheShorterChannel) {
  Fixture fixture;
  auto instance = fixture.created("Gain", 16);
  std::vector<float> left(20, 1.0f), right(20, 1.0f);
  ASSERT_TRUE(instance->process(left, right));
  EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + 16), std::vector<float>(16, 2.0f));
  EXPECT_EQ(std::vector<float>(left.begin() + 16, left.end()), std::vector<float>(4, 1.0f));
  EXPECT_EQ(std::vector<float>(right.begin(), right.begin() + 16), std::vector<float>(16, 0.0f));
  EXPECT_EQ(std::vector<float>(right.begin() + 16, right.end()), std::vector<float>(4, 1.0f));

  std::vector<float> longer{1, 1, 1, 1, 1}, shorter{5, 5, 5};
  ASSERT_TRUE(instance->process(longer, shorter));
  EXPECT_EQ(longer, (std::vector<float>{2, 2, 2, 1, 1}));
  EXPECT_EQ(shorter, (std::vector<float>{4, 4, 4}));
  EXPECT_EQ(fixture.log(), (Lines{"component process n=16 changes=null", "component process n=3 changes=null"}));
}

TEST(InstanceProcess, EmptyBlockStillCallsProcessAndDeliversTheEdits) {
  Fixture fixture;
  auto instance = fixture.created("Single");
  instance->edits().append(5, 0.25);
  std::vector<float> left, right;
  ASSERT_TRUE(instance->process(left, right));
  EXPECT_EQ(fixture.log(), (Lines{"component process n=0 changes=5:0@0.25"}));
}

TEST(InstanceProcess, EditsBecomeOneQueuePerIdInFirstSeenOrderAndAreTakenOnce) {
  Fixture fixture;
  auto instance = fixture.created("Single");
  for (const auto& [id, value] : std::vector<std::pair<std::uint32_t, double>>{{5, 0.2}, {7, 0.9}, {5, 0.4}}) {
    instance->edits().append(id, value);
  }
  std::vector<float> left{0.0f}, right{0.0f};
  ASSERT_TRUE(instance->process(left, right));
  ASSERT_TRUE(instance->process(left, right));
  EXPECT_EQ(fixture.log(), (Lines{"component process n=1 changes=5:0@0.2,0@0.4;7:0@0.9",
                                  "component process n=1 changes=null"}));
}

TEST(InstanceProcess, EditsTheEffectReportsReachTheNextBlock) {
  // Through the handler: from process itself, from the plug-in's own thread, and several at once.
  const struct {
    float command;
    std::string changes;
    bool changed;
  } cases[] = {
      {command::EDIT, "5:0@0.25", true},
      {command::THREAD_EDIT, "9:0@0.5", true},
      {command::THREE_EDITS, "5:0@0.2,0@0.4;7:0@0.9", true},
      {command::END_EDIT, "null", true},
      {command::RESTART, "null", true},
      {command::BEGIN_EDIT, "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Fixture fixture;
    auto instance = fixture.created("Single");
    std::vector<float> left{0.0f}, right{c.command};
    ASSERT_TRUE(instance->process(left, right));
    EXPECT_EQ(instance->changed().load(), c.changed);
    right = {0.0f};
    ASSERT_TRUE(instance->process(left, right));
    EXPECT_EQ(fixture.log(), (Lines{"component process n=1 changes=null", "component process n=1 changes=" + c.changes}));
  }
}

TEST(InstanceProcess, FailingBlockLeavesTheChannelsAndLosesItsEdits) {
  Fixture fixture;
  auto instance = fixture.created("Single");
  instance->edits().append(3, 0.5);
  std::vector<float> left{7.0f, 8.0f}, right{command::FAIL, 9.0f};
  const auto result = instance->process(left, right);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "it said 1 to a block");
  EXPECT_EQ(left, (std::vector<float>{7.0f, 8.0f}));
  EXPECT_EQ(right, (std::vector<float>{command::FAIL, 9.0f}));

  // An edit reported during the failing block is not lost with it.
  right = {command::EDIT_AND_FAIL, 0.0f};
  ASSERT_FALSE(instance->process(left, right));
  right = {0.0f, 0.0f};
  ASSERT_TRUE(instance->process(left, right));
  EXPECT_EQ(fixture.log(), (Lines{"component process n=2 changes=3:0@0.5", "component process n=2 changes=null",
                                  "component process n=2 changes=5:0@0.75"}));
}

}  // namespace
