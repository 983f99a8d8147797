// The main queue and the application loop on macOS: each task becomes one dispatch_async_f on the main
// queue and runs there in posting order, dispatch_sync returns only after its task has run, and the
// application loop is NSApplication's run with the accessory policy.

#include <atomic>
#include <memory>
#include <thread>

#include "platform/platform.hpp"
#include "standin_fixture.hpp"

namespace macos_test {
namespace {

namespace platform = tidewell_vsthost::platform;

using MacMainQueue = StandinTest;

TEST_F(MacMainQueue, PostedTasksRunOnTheMainThreadInPostingOrderAndThenGo) {
  std::vector<int> ran;
  auto captured = std::make_shared<int>(0);
  for (int i = 0; i < 3; ++i) {
    platform::dispatch_async([&ran, i, captured] { ran.push_back(i); });
  }
  // Posted from another thread after those: still after them.
  std::thread([&] {
    platform::dispatch_async([&ran] {
      ran.push_back(3);
      platform::dispatch_async([&ran] { ran.push_back(5); });  // posted while running: after everything queued
    });
    platform::dispatch_async([&ran] { ran.push_back(4); });
  }).join();
  EXPECT_EQ(captured.use_count(), 4);  // each queued task owns its copy
  EXPECT_TRUE(ran.empty());            // nothing runs until the main thread serves the queue
  EXPECT_EQ(standin::run_main_queue(), 6u);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(captured.use_count(), 1);  // and each task went once it had run
  EXPECT_EQ(standin::calls(), Lines(6, "dispatch_async_f main"));
}

TEST_F(MacMainQueue, DispatchSyncWaitsUntilItsTaskHasRunOnTheMainThread) {
  std::atomic<bool> returned = false;
  bool ran_on_main = false;
  std::thread poster([&] {
    platform::dispatch_sync([&] { ran_on_main = platform::is_main_thread(); });
    returned = true;
  });
  ASSERT_TRUE(standin::wait_for_pending(1, std::chrono::seconds(10)));
  EXPECT_FALSE(returned);  // its task has not run yet
  EXPECT_EQ(standin::run_main_queue(), 1u);
  poster.join();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(ran_on_main);
  EXPECT_EQ(standin::calls(), (Lines{"dispatch_sync_f main"}));
}

TEST_F(MacMainQueue, DispatchSyncOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  platform::dispatch_sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(standin::calls(), Lines{});  // the queue was not asked: that would deadlock on a Mac
}

TEST_F(MacMainQueue, TheLoopIsTheApplicationRunningAsAnAccessory) {
  platform::dispatch_async([] { standin::note("posted work"); });
  platform::run_application_loop();
  EXPECT_EQ(standin::calls(),
            (Lines{"dispatch_async_f main", "NSApplication sharedApplication", "app retain",
                   "app setActivationPolicy: 1", "app run", "posted work", "app release"}));
}

TEST_F(MacMainQueue, WithoutAnApplicationTheQueueIsStillServed) {
  standin::settings().no_application = true;
  platform::dispatch_async([] { standin::note("posted work"); });
  platform::run_application_loop();
  EXPECT_EQ(standin::calls(),
            (Lines{"dispatch_async_f main", "NSApplication sharedApplication", "dispatch_main", "posted work"}));
}

}  // namespace
}  // namespace macos_test
