// The example effects hosted end to end: real plug-ins with a separate controller, listed by scan,
// their blocks at the default settings, and the stereo one's state taken out and put back.

#include <cmath>

#include "run_fixture.hpp"

namespace {

using namespace run_test;

std::string example_bundle() { return std::string(test_paths::examples) + "/TidewellGain.vst3"; }
constexpr const char* kMonoCid = "DD70E2FC0F64C27C323D768B3A6D940E";

// The first class id of the bundle's scan report.
std::string example_cid() {
  const Exit scan = run_process(test_paths::helper, {test_paths::helper, "scan", example_bundle()}, 20s);
  const auto at = scan.out.find("\"cid\":\"");
  return scan.status == 0 && at != std::string::npos ? scan.out.substr(at + 7, 32) : "";
}

TEST(RunExample, ScanListsTheStereoAndTheMonoEffect) {
  const std::string bundle = example_bundle();
  const Exit scan = run_process(test_paths::helper, {test_paths::helper, "scan", bundle}, 20s);
  EXPECT_EQ(scan.status, 0);
  EXPECT_EQ(scan.out, "{\"path\":\"" + bundle +
                          "\",\"cid\":\"BE2E0A9121BD9807C3EB818A0B8E437E\",\"name\":\"Tidewell Gain\","
                          "\"vendor\":\"Tidewell\",\"kinds\":\"Fx|Tools\"}\n"
                          "{\"path\":\"" + bundle + "\",\"cid\":\"" + kMonoCid +
                          "\",\"name\":\"Tidewell Gain Mono\",\"vendor\":\"Tidewell\",\"kinds\":\"Fx|Tools|Mono\"}\n");
  EXPECT_EQ(scan.err, "");
}

TEST(RunExample, MonoEffectIsHostedEndToEnd) {
  auto client = HelperClient::start(example_bundle(), kMonoCid, 48000, 256);
  auto ready = client.read_frame();
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->tag, tag::READY) << ready->payload;
  EXPECT_EQ(ready->payload.substr(4), "Tidewell Gain Mono");

  // One channel in: the helper gives it the mean of left and right, and the one channel out goes to both
  // sides. At the default 0 dB that mean comes back unchanged, up to rounding.
  const std::vector<float> left{0.5f, -0.25f, 1.0f, 0.0f}, right{-1.0f, 0.125f, 0.75f, 0.5f};
  auto reply = client.request(tag::BLOCK, block_payload(7, left, right));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->tag, tag::BLOCK) << reply->payload;
  const auto block = decode_block(reply->payload);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->cookie, 7u);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float mean = 0.5f * (left[i] + right[i]);
    EXPECT_NEAR(block->left[i], mean, 1e-4) << i;
    EXPECT_NEAR(block->right[i], mean, 1e-4) << i;
  }

  const Exit exit = client.finish();
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, "");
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
