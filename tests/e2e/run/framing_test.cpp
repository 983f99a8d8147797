// Framing as the serve loop reads it: unknown and invalid requests read in full, truncated input,
// the largest request accepted and the first refused.

#include "run_fixture.hpp"

namespace {

using namespace run_test;

TEST(RunFraming, UnknownAndInvalidRequestsAreAnsweredAndTheNextOneIsReadWhereItStarts) {
  Hosted hosted("Gain");
  hosted.ready();
  HelperClient& client = hosted.client();
  for (int unknown : {0, 6, 7, 8, 9, 255}) {
    EXPECT_EQ(client.request(static_cast<std::uint8_t>(unknown), "\x01\x01\x00"), error_frame("an unknown request"))
        << unknown;
  }
  for (std::size_t length : {0, 3, 5, 8, 13, 16}) {
    EXPECT_EQ(client.request(tag::BLOCK, std::string(length, '\x01')), error_frame("not a block")) << length;
  }
  // Requests sent back to back are answered in order.
  ASSERT_TRUE(client.send_raw(frame_bytes(0, "xyz") + frame_bytes(tag::BLOCK, block_payload(4, {1.0f}, {1.0f}))));
  EXPECT_EQ(client.read_frame(), error_frame("an unknown request"));
  auto block = client.read_frame();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->tag, tag::BLOCK);
  EXPECT_EQ(decode_block(block->payload)->left, std::vector<float>{2.0f});
  hosted.expect_clean_end();
}

TEST(RunFraming, TruncatedRequestThenEndOfInputGetsNoReply) {
  Hosted hosted("Gain");
  hosted.ready();
  ASSERT_TRUE(hosted.client().send_raw(std::string("\x01\x0A\0\0\0", 5) + "abcd"));
  hosted.expect_clean_end();
}

TEST(RunFraming, LargestRequestIsReadInFullAndOneByteMoreEndsServing) {
  Hosted hosted("Gain");
  hosted.ready();
  HelperClient& client = hosted.client();
  const std::uint32_t max_frame = 67108864;
  // A state request's payload is ignored, but read: the next request starts right after it.
  auto state = client.request(tag::STATE, std::string(max_frame, '\x07'), std::chrono::seconds(60));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->tag, tag::STATE);
  EXPECT_EQ(client.request(0), error_frame("an unknown request"));
  // One byte more: serving ends at the header, while the input is still open.
  std::string header = le32(max_frame + 1);
  header.insert(header.begin(), '\x03');
  ASSERT_TRUE(client.send_raw(header));
  EXPECT_TRUE(client.output_ends(std::chrono::seconds(10)));
  const Exit exit = client.child().finish(std::chrono::seconds(10));
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, "");
}

}  // namespace
