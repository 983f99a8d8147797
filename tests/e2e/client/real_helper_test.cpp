// The client library driving the real helper: scan, start, blocks through an effect with latency,
// state, a crash and the restart after it.

#include <chrono>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

#include "e2e/support/fixture_bundle.hpp"
#include "test_paths.hpp"
#include "tidewell/client/helper.hpp"
#include "tidewell/client/scan.hpp"

namespace {

using namespace tidewell_vsthost::client;
using namespace std::chrono_literals;
using test_support::TempDir;

std::string cid_named(const std::vector<EffectInfo>& effects, const std::string& name) {
  for (const EffectInfo& effect : effects) {
    if (effect.name == name) return effect.cid;
  }
  return {};
}

TEST(ClientWithTheHelper, ScansStartsProcessesKeepsStateAndRestartsAfterACrash) {
  const TempDir dir;
  const std::string bundle = test_support::make_effect_bundle(dir);
  const auto effects = scan(bundle, 10s, test_paths::helper);
  ASSERT_TRUE(effects.has_value()) << effects.error().message;
  const std::string delay = cid_named(*effects, "Delay");
  ASSERT_EQ(delay, test_support::cid_of_class("Delay"));
  EXPECT_EQ(effects->front().path, bundle);

  Options options;
  options.helper = test_paths::helper;
  options.max_block = 256;
  options.block_deadline = 30s;  // generous: a loaded machine may be slow
  auto helper = Helper::start(bundle, delay, options);
  ASSERT_TRUE(helper.has_value()) << helper.error().message;
  EXPECT_EQ(helper->ready().name, "Delay");
  const std::uint32_t latency = helper->ready().latency;
  ASSERT_EQ(latency, fixture::effect::LATENCY);

  // 1000 samples (in pieces of 256) come out `latency` samples later.
  std::vector<float> left(1000), right(1000);
  std::iota(left.begin(), left.end(), 1.0f);
  std::iota(right.begin(), right.end(), -1000.0f);
  const std::vector<float> in_left = left, in_right = right;
  ASSERT_TRUE(helper->process(left, right).has_value());
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i], i < latency ? 0.0f : in_left[i - latency]) << i;
    EXPECT_EQ(right[i], i < latency ? 0.0f : in_right[i - latency]) << i;
  }

  const auto state = helper->state();
  ASSERT_TRUE(state.has_value()) << state.error().message;
  EXPECT_EQ(std::string(state->component().begin(), state->component().end()), fixture::effect::COMPONENT_STATE);
  ASSERT_TRUE(helper->set_state(*state).has_value());
  const auto close = helper->close();
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(*close, 0);

  // The crashing class dies on its third block; a restart serves again, the fetched state restored.
  auto crashing = Helper::start(bundle, test_support::cid_of_class("Crashes"), options);
  ASSERT_TRUE(crashing.has_value()) << crashing.error().message;
  ASSERT_TRUE(crashing->state().has_value());
  std::vector<float> block(256);
  Result<> result;
  for (int i = 0; i < 3 && result; ++i) result = crashing->process(block, block);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "it crashed (segmentation fault)");
  ASSERT_TRUE(crashing->restart().has_value());
  EXPECT_TRUE(crashing->process(block, block).has_value());
}

TEST(ClientWithTheHelper, ItsStartErrorsAndExitStatusReachTheParent) {
  const TempDir dir;
  const std::string bundle = test_support::make_effect_bundle(dir);
  Options options;
  options.helper = test_paths::helper;
  options.errors = HelperErrors::discard;
  const auto refused = Helper::start(bundle, test_support::cid_text(fixture::effect::UNKNOWN_CID), options);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "it wouldn't make that effect");
  EXPECT_EQ(refused.error().exit_status, 1);

  const auto no_bundle = scan(dir / "Missing.vst3", 10s, test_paths::helper);
  ASSERT_FALSE(no_bundle.has_value());
  EXPECT_EQ(no_bundle.error().exit_status, 1);
  EXPECT_NE(no_bundle.error().message.find("Missing.vst3"), std::string::npos) << no_bundle.error().message;
}

}  // namespace
