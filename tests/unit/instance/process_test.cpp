// Blocks through the fixture: the transformation lands in place, the block length rules, the edits
// delivered as parameter changes, and a failing block.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "instance_fixture.hpp"
#include "unit/platform/pump.hpp"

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

TEST(InstanceProcess, BlockLongerThanMaxBlockIsProcessedWholeInPiecesWithTheEditsInTheFirst) {
  Fixture fixture;
  auto instance = fixture.created("Single", 16);
  instance->edits().append(5, 0.25);
  std::vector<float> left(3 * 16 + 5), right(3 * 16 + 5);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = static_cast<float>(i);
  ASSERT_TRUE(instance->process(left, right));
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i], 2.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(right[i], static_cast<float>(i) - 1.0f) << i;
  }
  EXPECT_EQ(fixture.log(), (Lines{"component process n=16 changes=5:0@0.25", "component process n=16 changes=null",
                                  "component process n=16 changes=null", "component process n=5 changes=null"}));

  // The shorter channel sets the length; the longer one's rest stays as it came.
  std::vector<float> longer{1, 1, 1, 1, 1}, shorter{5, 5, 5};
  ASSERT_TRUE(instance->process(longer, shorter));
  EXPECT_EQ(longer, (std::vector<float>{2, 2, 2, 1, 1}));
  EXPECT_EQ(shorter, (std::vector<float>{4, 4, 4}));
}

TEST(InstanceProcess, FailingPieceFailsTheWholeBlock) {
  Fixture fixture;
  auto instance = fixture.created("Gain", 16);
  std::vector<float> left(20, 0.0f), right(20, 0.0f);
  right[16] = command::FAIL;  // the first sample of the second piece
  const auto result = instance->process(left, right);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "it said 1 to a block");
  EXPECT_EQ(fixture.log(), (Lines{"component process n=16 changes=null", "component process n=4 changes=null"}));
}

TEST(InstanceProcess, MainBusesOtherThanStereoGetTheirOwnChannelsMappedFromAndToStereo) {
  // Output channel c of these classes is 2 x input channel (c mod inputs) + c.
  struct Case {
    const char* name;
    std::size_t inputs, outputs;
    float left, right;  // what the parent gets for left 0.25 / right 0.5
  };
  const Case cases[] = {
      {"Refuses Stereo", 1, 1, 0.75f, 0.75f},   // mean 0.375, doubled, to both sides
      {"Mono To Stereo", 1, 2, 0.75f, 1.75f},   // the mean doubled, and doubled plus one
      {"Stereo To Mono", 2, 1, 0.5f, 0.5f},     // left doubled, to both sides
      {"Six Channels", 6, 6, 0.5f, 2.0f},       // the first two of six; inputs 3..6 silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    auto instance = fixture.created(c.name);
    EXPECT_EQ(instance->input_channels(), c.inputs);
    EXPECT_EQ(instance->output_channels(), c.outputs);
    std::vector<float> left{0.25f, 0.25f}, right{0.5f, 0.5f};
    ASSERT_TRUE(instance->process(left, right));
    EXPECT_EQ(left, (std::vector<float>{c.left, c.left}));
    EXPECT_EQ(right, (std::vector<float>{c.right, c.right}));
    // The plug-in saw its own channel counts, zeroed outputs and silent extra inputs.
    EXPECT_EQ(fixture.log(), (Lines{"component process n=2 changes=null in=" + std::to_string(c.inputs) +
                                    " out=" + std::to_string(c.outputs)}));
  }
}

TEST(InstanceProcess, EveryChannelBufferIsAlignedForVectorLoads) {
  Fixture fixture;
  auto instance = fixture.created("Aligned", 512);
  for (const std::size_t n : {1, 3, 64, 512}) {
    SCOPED_TRACE(n);
    std::vector<float> left(n, 1.0f), right(n, 1.0f);
    // The caller's samples start 4 bytes into an aligned line, as a request's do after the cookie.
    std::vector<float> request(1 + 2 * n, 1.0f);
    ASSERT_TRUE(instance->process(std::span(request).subspan(1, n), std::span(request).subspan(1 + n, n)));
  }
  EXPECT_EQ(fixture.log(), (Lines{"component process n=1 changes=null aligned", "component process n=3 changes=null aligned",
                                  "component process n=64 changes=null aligned",
                                  "component process n=512 changes=null aligned"}));
}

TEST(InstanceProcess, OutputParametersAreKeptForTheControllerAndAreNoEdits) {
  Fixture fixture;
  auto instance = fixture.created("Meter");
  std::vector<float> left{0.25f, -0.5f, 0.125f}, right{0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(instance->process(left, right));
  left = {0.0f, 0.75f, 0.0f};
  ASSERT_TRUE(instance->process(left, right));
  const auto forwarded = [&](const std::string& value) {
    const Lines log = fixture.log();
    return std::count(log.begin(), log.end(), "component setParamNormalized 20 " + value + " main");
  };
  // Blocks wake nobody: the controller hears nothing until someone pulls on the main thread.
  platform_test::pump_for(std::chrono::milliseconds(50));
  EXPECT_EQ(forwarded("0.75"), 0);
  const auto values = instance->output_values();
  ASSERT_TRUE(values);
  values->deliver();
  EXPECT_EQ(forwarded("0.75"), 1);  // only the latest value of the two blocks
  EXPECT_EQ(forwarded("0.5"), 0);
  // Not an edit: the next block has no parameter changes and nothing is marked changed.
  ASSERT_TRUE(instance->process(left, right));
  EXPECT_FALSE(instance->changed().load());
  const Lines log = fixture.log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.starts_with("component process n=3 changes=null"); }),
            3);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.find("MALFORMED") != std::string::npos; }),
            0);
  // Kept past teardown by whoever pulls, they no longer reach the torn-down controller.
  instance.reset();
  fixture.clear_log();
  values->deliver();
  EXPECT_EQ(fixture.log(), Lines{});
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
