// The client library's parameter requests with the real helper and the example effect: the list
// found by title, the effect's own texts both ways, and automation that lands on the exact sample.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "test_paths.hpp"
#include "tidewell/client/helper.hpp"

namespace {

using namespace tidewell_vsthost::client;
using namespace std::chrono_literals;

constexpr const char* EXAMPLE_CID = "BE2E0A9121BD9807C3EB818A0B8E437E";
// The example's Gain scale: -60..+12 dB over 0..1.
double normalized_db(double db) { return (db + 60.0) / 72.0; }
double factor_of_db(double db) { return std::pow(10.0, db / 20.0); }

Helper example(std::uint32_t max_block = 512) {
  Options options;
  options.helper = test_paths::helper;
  options.max_block = max_block;
  options.block_deadline = 30s;  // generous: a loaded machine may be slow
  auto helper = Helper::start(std::string(test_paths::examples) + "/TidewellGain.vst3", EXAMPLE_CID, options);
  if (!helper) throw std::runtime_error("the example didn't start: " + helper.error().message);
  return std::move(*helper);
}

TEST(ClientParameters, TheListIsFoundByIdAndTitleAndTheTextsGoBothWays) {
  Helper helper = example();
  const auto params = helper.parameters();
  ASSERT_TRUE(params) << params.error().message;
  ASSERT_EQ(params->size(), 3u);
  const auto gain = params->by_title("GAIN");
  ASSERT_TRUE(gain) << gain.error().message;
  EXPECT_EQ((*gain)->id, 0u);
  EXPECT_EQ((*gain)->units, "dB");
  EXPECT_TRUE((*gain)->can_automate);
  EXPECT_EQ((*gain)->text, "0.0 dB");
  const auto peak = params->by_id(2);
  ASSERT_TRUE(peak);
  EXPECT_TRUE((*peak)->read_only);
  EXPECT_EQ(params->by_title("Volume").error().message, "it has no parameter titled \"Volume\"");
  EXPECT_EQ(params->by_id(9).error().kind, Failure::Kind::bad_request);

  const auto minus_six = helper.value_of(0, "-6 dB");
  ASSERT_TRUE(minus_six) << minus_six.error().message;
  EXPECT_DOUBLE_EQ(*minus_six, normalized_db(-6.0));
  EXPECT_EQ(helper.text_of(0, *minus_six).value_or("?"), "-6.0 dB");
  // What it cannot read is refused, and it goes on serving.
  const auto unreadable = helper.value_of(0, "loud");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, Failure::Kind::refused);
  EXPECT_EQ(unreadable.error().message, "it can't read that text as a value");
  EXPECT_EQ(helper.text_of(7, 0.5).error().message, "no parameter has that id");
  EXPECT_TRUE(helper.running());
}

TEST(ClientParameters, ARampAcrossSeveralBlocksLandsOnEverySampleAndTheStateKeepsItsEnd) {
  Helper helper = example(64);
  // 200 samples of 1.0 in blocks of 64: Gain from 0 dB at sample 0 to -60 dB at sample 199.
  const std::size_t n = 200;
  std::vector<float> left(n, 1.0f), right(n, 1.0f);
  const std::vector<Point> ramp{{0, 0, normalized_db(0.0)}, {0, static_cast<std::uint32_t>(n - 1), normalized_db(-60.0)}};
  const auto outputs = helper.process(left, right, ramp);
  ASSERT_TRUE(outputs) << outputs.error().message;
  for (std::size_t i = 0; i < n; ++i) {
    const double db = -60.0 * static_cast<double>(i) / static_cast<double>(n - 1);
    EXPECT_NEAR(left[i], factor_of_db(db), 1e-6 * factor_of_db(db) + 1e-7) << i;
    EXPECT_EQ(left[i], right[i]) << i;
  }
  // The Peak meter came back with the last block: the last block's loudest sample was its first.
  ASSERT_EQ(outputs->size(), 1u);
  EXPECT_EQ(outputs->front().id, 2u);

  // The controller was told where Gain ended before the state was fetched.
  const auto params = helper.parameters();
  ASSERT_TRUE(params);
  EXPECT_EQ((*params->by_id(0))->text, "-60.0 dB");

  // Points outside the samples are not sent at all.
  std::vector<float> one(1), other(1);
  const auto refused = helper.process(one, other, std::vector<Point>{{0, 1, 0.5}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Failure::Kind::bad_request);
  // And the helper's own check answers for a parameter it does not have.
  const auto unknown = helper.process(one, other, std::vector<Point>{{9, 0, 0.5}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "a change names no parameter of this effect");
  EXPECT_TRUE(helper.running());
}

}  // namespace
