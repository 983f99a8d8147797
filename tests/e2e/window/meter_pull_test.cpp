// Output parameter values on their way to the editor: nothing while no editor is shown, the latest
// value at once when it opens, then at display rate however fast blocks come, and the last block's
// value after blocks stop.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "editor_host.hpp"

namespace window_e2e {
namespace {

using window_test::XProbe;
using Clock = std::chrono::steady_clock;

// The value block `i` makes the meter report (its first left sample), as the fixture holds it.
float value_of_block(std::uint32_t i) { return static_cast<float>(i) / 1e6f; }

// MeterHost: the Meter Editor class in a helper, blocks numbered from 1 and the values its controller
// was given, as logged.
class MeterHost {
 public:
  MeterHost() : host_("Meter Editor") {}

  EditorHost& host() { return host_; }

  void block() {
    ++sent_;
    const std::vector<float> left(64, value_of_block(sent_)), right(64, 0.0f);
    const auto reply = host_.client().request(tag::BLOCK, block_payload(sent_, left, right));
    ASSERT_TRUE(reply && reply->tag == tag::BLOCK);
  }
  std::uint32_t sent() const { return sent_; }

  // Every value the controller was given, in order; each must have come on the main thread.
  std::vector<float> given() const {
    std::vector<float> values;
    for (const auto& line : host_.log().lines_starting("setParamNormalized ")) {
      EXPECT_TRUE(line.starts_with("setParamNormalized 20 ") && line.ends_with(" main=1")) << line;
      values.push_back(static_cast<float>(std::stod(line.substr(22))));
    }
    return values;
  }
  // Waits until the controller's latest value is that of the last block sent.
  bool caught_up() const {
    return wait_until([&] {
      const auto values = given();
      return !values.empty() && values.back() == value_of_block(sent_);
    });
  }

 private:
  EditorHost host_;
  std::uint32_t sent_ = 0;
};

TEST(MeterPull, ValuesReachTheControllerAtDisplayRateOnlyWhileTheEditorIsShown) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  MeterHost meter;

  // No editor: blocks bring the controller nothing.
  for (int i = 0; i < 200; ++i) meter.block();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(meter.given(), std::vector<float>{});

  // Opening gives it the latest value at once, before the first tick.
  EXPECT_EQ(meter.host().open(), done_frame());
  EXPECT_TRUE(meter.caught_up());
  const std::size_t at_open = meter.given().size();

  // Blocks as fast as they go for a second: the values follow at display rate, not block rate.
  const auto began = Clock::now();
  const std::uint32_t first = meter.sent();
  while (Clock::now() - began < 1s) meter.block();
  const auto elapsed = Clock::now() - began;
  const std::uint32_t blocks = meter.sent() - first;
  // Values reported just before blocks stopped still arrive.
  EXPECT_TRUE(meter.caught_up());
  const std::size_t deliveries = meter.given().size() - at_open;
  EXPECT_GE(deliveries, 2u);
  // Display rate is at most 60 a second; one more for the tick that brought the last value.
  EXPECT_LE(deliveries, 2 + static_cast<std::size_t>(elapsed / (1000ms / 60))) << blocks << " blocks";
  EXPECT_GT(blocks, 4 * deliveries) << "blocks came too slowly to tell the rates apart";

  // Hidden: blocks bring nothing again; shown again: the latest value at once.
  EXPECT_EQ(meter.host().hide(), done_frame());
  const std::size_t at_hide = meter.given().size();
  for (int i = 0; i < 100; ++i) meter.block();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(meter.given().size(), at_hide);
  EXPECT_EQ(meter.host().open(), done_frame());
  EXPECT_TRUE(meter.caught_up());

  meter.host().expect_clean_end();
}

}  // namespace
}  // namespace window_e2e
