// The example effect's editor used as a user would: a click on its Gain bar, delivered to the
// plug-in's own child window, reaches the processor with the next block, is announced by one change
// notice, and is what the component state then holds.

#include "example_window.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace window_e2e {
namespace {

// The input of every block: a known peak of 0.5 on both channels.
const std::vector<float> kLeft{0.5f, -0.25f, 0.125f, 0.0f};
const std::vector<float> kRight{-0.5f, 0.375f, 0.0f, 0.25f};
constexpr double kInputPeak = 0.5;

double peak_of(const std::vector<float>& samples) {
  double peak = 0.0;
  for (const float s : samples) peak = std::max(peak, std::fabs(static_cast<double>(s)));
  return peak;
}

// Sends one block and checks that it came back scaled by `factor` on both channels (the pan is
// centred), give or take `tolerance` on the peak and on each sample.
void expect_block_scaled(HelperClient& client, std::uint32_t cookie, double factor, double tolerance) {
  const auto reply = client.request(tag::BLOCK, block_payload(cookie, kLeft, kRight));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->tag, tag::BLOCK) << "frame tag " << int{reply->tag} << ": " << reply->payload;
  const auto block = decode_block(reply->payload);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->cookie, cookie);
  ASSERT_EQ(block->left.size(), kLeft.size());
  ASSERT_EQ(block->right.size(), kRight.size());
  EXPECT_NEAR(peak_of(block->left), kInputPeak * factor, tolerance);
  EXPECT_NEAR(peak_of(block->right), kInputPeak * factor, tolerance);
  for (std::size_t i = 0; i < kLeft.size(); ++i) {
    EXPECT_NEAR(block->left[i], kLeft[i] * factor, tolerance) << i;
    EXPECT_NEAR(block->right[i], kRight[i] * factor, tolerance) << i;
  }
}

// How far the output peak may be from the one a click at `x` stands for: the distance to the level
// of the neighbouring pixel on the louder side.
double one_pixel_tolerance(int x) {
  return kInputPeak * (gain_factor(gain_value_at(x + 1)) - gain_factor(gain_value_at(x)));
}

// The gain double of the example's component state: "TWG1", then gain and pan as little-endian doubles.
std::optional<double> state_gain(const Frame& state) {
  const auto parts = decode_state(state.payload);
  if (!parts || parts->first.size() != 20 || parts->first.compare(0, 4, "TWG1") != 0) return std::nullopt;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{static_cast<unsigned char>(parts->first[4 + i])} << (8 * i);
  return std::bit_cast<double>(bits);
}

// Clicks the Gain bar at x and then the more/less box. The view handles its window's events in order,
// so once the size it asks for shows, the click has been handled: its edit has been reported in full
// before any block is sent (a block racing the click could be answered before the edit and still be
// followed by its notice).
void click_gain_and_wait(const XProbe& probe, Window view, int x, int height_after) {
  ASSERT_TRUE(click(probe.display(), view, x, kGainBarMiddleY));
  ASSERT_TRUE(click(probe.display(), view, kToggleX, kToggleY));
  ASSERT_TRUE(wait_until([&] { return probe.sized(view, kViewWidth, height_after); }))
      << "the view did not take the height " << height_after;
}

TEST(ExampleEditor, ClickOnTheGainBarReachesTheNextBlockIsAnnouncedOnceAndIsInTheState) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  ASSERT_TRUE(top_levels_titled(probe, kExampleTitle).empty()) << "another example editor is on the display";

  auto client = HelperClient::start(example_bundle(), kExampleCid, 48000, 512);
  const auto ready = client.read_frame(20s);
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->tag, tag::READY) << ready->payload;

  // At the default 0 dB the block passes unchanged.
  expect_block_scaled(client, 1, 1.0, 1e-5);
  EXPECT_EQ(client.request(tag::OPEN_EDITOR, "", 20s), done_frame());  // also: no notice after that block

  std::vector<Window> tops;
  ASSERT_TRUE(wait_until([&] { return (tops = top_levels_titled(probe, kExampleTitle)).size() == 1; }));
  const Window top = tops.front();
  std::vector<Window> inside;
  ASSERT_TRUE(wait_until([&] { return (inside = children_of(probe.display(), top)).size() == 1; }));
  const Window view = inside.front();
  ASSERT_TRUE(wait_until([&] { return probe.viewable(view); }));
  ASSERT_TRUE(probe.sized(view, kViewWidth, kCompactHeight));

  // About half way along: some -24.2 dB.
  const int x = kGainBarX + 113;
  const double value = gain_value_at(x);
  click_gain_and_wait(probe, view, x, kTallHeight);

  // The first block after the edit carries it and is followed by one notice; the next has none.
  expect_block_scaled(client, 2, gain_factor(value), one_pixel_tolerance(x));
  EXPECT_EQ(client.read_frame(), (Frame{tag::CHANGE_NOTICE, ""}));
  expect_block_scaled(client, 3, gain_factor(value), one_pixel_tolerance(x));

  // The state request's reply comes first: no notice followed the last block.
  const auto state = client.request(tag::STATE);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->tag, tag::STATE) << "frame tag " << int{state->tag};
  const auto gain = state_gain(*state);
  ASSERT_TRUE(gain) << "not the example's component state";
  EXPECT_DOUBLE_EQ(*gain, value);

  // Hidden and shown again, the same view takes a new click, announced anew since the state was fetched.
  EXPECT_EQ(client.request(tag::HIDE_EDITOR, "", 20s), done_frame());
  EXPECT_EQ(client.request(tag::OPEN_EDITOR, "", 20s), done_frame());
  ASSERT_TRUE(wait_until([&] { return probe.viewable(view); }));
  EXPECT_EQ(top_levels_titled(probe, kExampleTitle), std::vector<Window>{top});
  const int louder = kGainBarX + 200;  // about +3.4 dB
  click_gain_and_wait(probe, view, louder, kCompactHeight);
  expect_block_scaled(client, 4, gain_factor(gain_value_at(louder)), one_pixel_tolerance(louder));
  EXPECT_EQ(client.read_frame(), (Frame{tag::CHANGE_NOTICE, ""}));
  const auto second = client.request(tag::STATE);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->tag, tag::STATE) << "frame tag " << int{second->tag};
  const auto louder_gain = state_gain(*second);
  ASSERT_TRUE(louder_gain);
  EXPECT_DOUBLE_EQ(*louder_gain, gain_value_at(louder));

  const Exit exit = client.finish(20s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, "");
  EXPECT_TRUE(wait_until([&] { return !probe.exists(top); }));
}

}  // namespace
}  // namespace window_e2e
