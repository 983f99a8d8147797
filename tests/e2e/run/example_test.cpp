// The example effect hosted end to end: a real plug-in with a separate controller, its blocks at
// the default settings, and its state taken out and put back.

#include <cmath>

#include "run_fixture.hpp"

namespace {

using namespace run_test;

std::string example_bundle() { return std::string(test_paths::examples) + "/TidewellGain.vst3"; }

// The first class id of the bundle's scan report.
std::string example_cid() {
  const Exit scan = run_process(test_paths::helper, {test_paths::helper, "scan", example_bundle()}, 20s);
  const auto at = scan.out.find("\"cid\":\"");
  return scan.status == 0 && at != std::string::npos ? scan.out.substr(at + 7, 32) : "";
}

TEST(RunExample, ExampleEffectIsHostedEndToEnd) {
  const std::string cid = example_cid();
  ASSERT_EQ(cid.size(), 32u);
  auto client = HelperClient::start(example_bundle(), cid, 44100, 256);
  auto ready = client.read_frame();
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->tag, tag::READY) << ready->payload;
  EXPECT_EQ(ready->payload.substr(4), "Tidewell Gain");

  // At its defaults (0 dB, centre) the effect passes the signal through, up to rounding.
  const std::vector<float> left{0.5f, -0.25f, 1.0f, 0.0f}, right{-1.0f, 0.125f, 0.75f, 0.0f};
  auto reply = client.request(tag::BLOCK, block_payload(42, left, right));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->tag, tag::BLOCK) << reply->payload;
  const auto block = decode_block(reply->payload);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->cookie, 42u);
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_NEAR(block->left[i], left[i], 1e-4) << i;
    EXPECT_NEAR(block->right[i], right[i], 1e-4) << i;
  }

  // Its state goes out and comes back in unchanged.
  auto state = client.request(tag::STATE);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->tag, tag::STATE);
  const auto parts = decode_state(state->payload);
  ASSERT_TRUE(parts);
  EXPECT_FALSE(parts->first.empty());
  EXPECT_EQ(client.request(tag::SET_STATE, state->payload), (Frame{tag::DONE, ""}));
  EXPECT_EQ(client.request(tag::STATE), state);

  const Exit exit = client.finish();
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, "");
}

}  // namespace
