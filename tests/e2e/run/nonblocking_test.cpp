// A parent that hands over non-blocking pipe ends: "nothing yet" is neither the end of the input
// nor a failed write, and a reply far larger than the pipe's buffer still arrives whole.

#include <thread>

#include "run_fixture.hpp"

namespace {

using namespace run_test;

TEST(RunNonBlocking, RequestAfterAPauseAndAReplyLargerThanThePipeArriveWhole) {
  TempDir dir;
  const std::string bundle = make_effect_bundle(dir);
  SpawnOptions options;
  options.stdin_pipe = true;
  options.nonblocking_ends = true;
  HelperClient client = HelperClient::start(bundle, cid_of_class("Gain"), 48000, 8192, options);
  const auto ready = client.read_frame();
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->tag, tag::READY);

  // The helper finds its input empty for a while.
  std::this_thread::sleep_for(300ms);
  const auto small = client.request(tag::BLOCK, block_payload(1, {1.0f}, {1.0f}));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->tag, tag::BLOCK) << small->payload;

  // 800,004 bytes each way; the parent starts reading only after a pause, so the helper's writes
  // find the pipe full many times over.
  const std::size_t n = 100'000;
  std::vector<float> left(n), right(n);
  for (std::size_t i = 0; i < n; ++i) {
    left[i] = static_cast<float>(i % 1000);
    right[i] = -static_cast<float>(i % 777);
  }
  ASSERT_TRUE(client.send(tag::BLOCK, block_payload(2, left, right)));
  std::this_thread::sleep_for(500ms);
  const auto big = client.read_frame(30s);
  ASSERT_TRUE(big);
  ASSERT_EQ(big->tag, tag::BLOCK) << big->payload.substr(0, 80);
  const auto block = decode_block(big->payload);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->cookie, 2u);
  ASSERT_EQ(block->left.size(), n);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < n; ++i) {
    wrong += block->left[i] != 2.0f * left[i] || block->right[i] != right[i] - 1.0f;
  }
  EXPECT_EQ(wrong, 0u);

  const Exit exit = client.finish(20s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.err, "");
}

}  // namespace
