// Blocks end to end: the transformation with the request's cookie, the block length rules, a
// failing processor, and edits the plug-in reports reaching the next block as parameter changes.

#include "run_fixture.hpp"

namespace {

using namespace run_test;
namespace command = fixture::effect::command;

TEST(RunBlocks, BlockComesBackTransformedWithItsCookie) {
  Hosted hosted("Gain", 16);
  hosted.ready();
  const DecodedBlock one = hosted.block({1.0f, -0.5f, 0.25f}, {0.0f, 2.0f, -3.0f}, 0xFFFFFFFF);
  EXPECT_EQ(one.left, (std::vector<float>{2.0f, -1.0f, 0.5f}));
  EXPECT_EQ(one.right, (std::vector<float>{-1.0f, 1.0f, -4.0f}));

  // Zero samples: a 4-byte reply with the same cookie.
  auto empty = hosted.client().request(tag::BLOCK, le32(0x01020304));
  EXPECT_EQ(empty, (Frame{tag::BLOCK, le32(0x01020304)}));

  // Longer than the max block (16): processed whole, in two pieces.
  std::vector<float> left(20), right(20);
  for (std::size_t i = 0; i < 20; ++i) left[i] = right[i] = static_cast<float>(i);
  const DecodedBlock longer = hosted.block(left, right, 5);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(longer.left[i], 2.0f * left[i]) << i;
    EXPECT_EQ(longer.right[i], right[i] - 1.0f) << i;
  }
  EXPECT_EQ(hosted.log().lines_starting("component process"),
            (std::vector<std::string>{"component process n=3 changes=null", "component process n=0 changes=null",
                                      "component process n=16 changes=null", "component process n=4 changes=null"}));
  hosted.expect_clean_end();
}

TEST(RunBlocks, BlockLongerThanTheOutputBufferTravelsWhole) {
  Hosted hosted("Gain", 8192);
  hosted.ready();
  std::vector<float> left(8192), right(8192);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<float>(i);
    right[i] = -static_cast<float>(i);
  }
  const DecodedBlock block = hosted.block(left, right, 9);
  ASSERT_EQ(block.left.size(), 8192u);
  EXPECT_EQ(block.left[8191], 2.0f * 8191.0f);
  EXPECT_EQ(block.right[8191], -8191.0f - 1.0f);
  hosted.expect_clean_end();
}

TEST(RunBlocks, FailingProcessorIsAnErrorReplyAndItsEditsAreGone) {
  Hosted hosted("Single");
  hosted.ready();
  hosted.block({0.0f}, {command::EDIT});  // reports an edit for the next block
  ASSERT_EQ(hosted.client().read_frame(), notice_frame());
  EXPECT_EQ(hosted.client().request(tag::BLOCK, block_payload(1, {5.0f}, {command::FAIL})),
            error_frame("it said 1 to a block"));
  hosted.block({0.0f}, {0.0f});
  EXPECT_EQ(hosted.log().lines_starting("component process"),
            (std::vector<std::string>{"component process n=1 changes=null", "component process n=1 changes=5:0@0.25",
                                      "component process n=1 changes=null"}));
  hosted.expect_clean_end();
}

TEST(RunBlocks, WhatAFailingProcessorLeavesInItsInputNeverReachesTheParent) {
  Hosted hosted("Single");
  hosted.ready();
  EXPECT_EQ(hosted.client().request(tag::BLOCK, block_payload(3, {5.0f, 6.0f}, {command::SCRIBBLE_AND_FAIL, 8.0f})),
            error_frame("it said 1 to a block"));
  // The next block is processed from its own samples alone.
  const DecodedBlock next = hosted.block({1.0f, 2.0f}, {3.0f, 4.0f}, 4);
  EXPECT_EQ(next.left, (std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(next.right, (std::vector<float>{2.0f, 3.0f}));
  hosted.expect_clean_end();
}

TEST(RunBlocks, EditsReportedThroughTheHandlerArriveWithTheNextBlock) {
  Hosted hosted("Single");
  hosted.ready();
  hosted.block({0.0f}, {command::THREE_EDITS});
  ASSERT_EQ(hosted.client().read_frame(), notice_frame());
  hosted.block({0.0f}, {command::THREAD_EDIT});  // from a thread of the plug-in
  hosted.block({0.0f}, {0.0f});
  EXPECT_EQ(hosted.log().lines_starting("component process"),
            (std::vector<std::string>{"component process n=1 changes=null",
                                      "component process n=1 changes=5:0@0.2,0@0.4;7:0@0.9",
                                      "component process n=1 changes=9:0@0.5"}));
  hosted.expect_clean_end();
}

}  // namespace
