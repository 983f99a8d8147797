// The repeating timer on the Linux main loop: ticks on the main thread no sooner than its interval,
// keeps ticking, and stops for good when it goes.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "unit/platform/pump.hpp"

namespace platform_test {
namespace {

namespace platform = tidewell_vsthost::platform;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(RepeatingTimer, TicksOnTheMainThreadNoSoonerThanItsIntervalUntilItGoes) {
  std::vector<Clock::time_point> ticks;
  bool all_on_main = true;
  auto captured = std::make_shared<int>(0);
  const auto began = Clock::now();
  auto timer = std::make_unique<platform::RepeatingTimer>(20ms, [&, captured] {
    ticks.push_back(Clock::now());
    all_on_main = all_on_main && platform::is_main_thread();
  });
  ASSERT_TRUE(pump_until([&] { return ticks.size() >= 4; }));
  EXPECT_TRUE(all_on_main);
  EXPECT_GE(ticks.front() - began, 20ms);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 20ms) << i;

  timer.reset();
  EXPECT_EQ(captured.use_count(), 1);  // the task went with the timer
  const std::size_t seen = ticks.size();
  pump_for(100ms);
  EXPECT_EQ(ticks.size(), seen);
}

TEST(RepeatingTimer, ALoopHeldUpGetsOneTickNotABurst) {
  int ticks = 0;
  platform::RepeatingTimer timer(10ms, [&] { ++ticks; });
  std::this_thread::sleep_for(80ms);  // eight intervals without a turn of the loop
  const auto woke = Clock::now();
  ASSERT_TRUE(pump_until([&] { return ticks >= 1; }));
  pump_for(5ms);
  // One for the eight missed, then no more than one per interval since.
  EXPECT_LE(ticks, 1 + static_cast<int>((Clock::now() - woke) / 10ms));
}

TEST(RepeatingTimer, MovingHandsOverTheOneSchedule) {
  int ticks = 0;
  platform::RepeatingTimer first(10ms, [&] { ++ticks; });
  platform::RepeatingTimer second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  ASSERT_TRUE(pump_until([&] { return ticks >= 2; }));
  second = platform::RepeatingTimer();
  const int seen = ticks;
  pump_for(50ms);
  EXPECT_EQ(ticks, seen);
}

}  // namespace
}  // namespace platform_test
