// The repeating timer on macOS: one deferred main-queue item at a time, each tick queueing the next;
// a stopped timer lets its task go at once and its last item only frees what is left.

#include <memory>

#include "platform/platform.hpp"
#include "standin_fixture.hpp"

namespace macos_test {
namespace {

namespace platform = tidewell_vsthost::platform;

using MacTimer = StandinTest;

TEST_F(MacTimer, EachTickRunsOnTheMainQueueAndQueuesTheNextOneIntervalLater) {
  int ticks = 0;
  platform::RepeatingTimer timer(std::chrono::milliseconds(33), [&ticks] { ++ticks; });
  const Lines armed{"dispatch_time now +33000000 ns", "dispatch_after_f main"};
  EXPECT_EQ(calls_since_mark(), armed);
  EXPECT_EQ(standin::run_main_queue(), 0u);  // not due yet
  EXPECT_EQ(ticks, 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(standin::fire_deferred(), 1u);
    EXPECT_EQ(standin::run_main_queue(), 1u);
    EXPECT_EQ(ticks, i);
    EXPECT_EQ(calls_since_mark(), armed);  // exactly one next tick in waiting
  }
}

TEST_F(MacTimer, AStoppedTimerNeverTicksAgainAndItsTaskGoesAtOnce) {
  int ticks = 0;
  auto captured = std::make_shared<int>(0);
  {
    platform::RepeatingTimer timer(std::chrono::milliseconds(10), [&ticks, captured] { ++ticks; });
    platform::RepeatingTimer moved = std::move(timer);  // the moved-from one stops nothing
    EXPECT_FALSE(timer);
    EXPECT_EQ(captured.use_count(), 2);
  }
  EXPECT_EQ(captured.use_count(), 1);  // before its queued item has come
  EXPECT_EQ(standin::fire_deferred(), 1u);
  EXPECT_EQ(standin::run_main_queue(), 1u);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(standin::deferred(), 0u);  // and nothing queued after it
}

TEST_F(MacTimer, AnIntervalBelowAMillisecondIsHeldToOne) {
  platform::RepeatingTimer timer(std::chrono::milliseconds(0), [] {});
  EXPECT_EQ(standin::calls(), (Lines{"dispatch_time now +1000000 ns", "dispatch_after_f main"}));
}

}  // namespace
}  // namespace macos_test
