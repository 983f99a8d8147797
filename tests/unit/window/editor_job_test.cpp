// Editor requests between the serving thread and the main thread: the single-use reply channel, the
// job's result and its release of its reference to the instance, and the wait for the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "helper/window/editor_job.hpp"
#include "helper/window/reply.hpp"
#include "platform/main_queue.hpp"
#include "unit/platform/pump.hpp"
#include "x_probe.hpp"

namespace window_test {
using platform_test::pump_for;
using platform_test::pump_until;
namespace {

namespace window = tidewell_vsthost::helper::window;
// Deadlines are on the clock the editor requests use.
using Clock = tidewell_vsthost::platform::UptimeClock;

constexpr auto LONG_WAIT = std::chrono::seconds(60);

// A counted reference with no instance behind it: a hide job never looks at the instance, and the
// count shows whether the job let its reference go.
tidewell_vsthost::helper::instance::SharedRef counted_reference() {
  return tidewell_vsthost::helper::instance::SharedRef(std::make_shared<int>(0), nullptr);
}

TEST(ReplyChannel, CarriesTheOneResultSent) {
  {
    auto [sender, receiver] = window::make_reply_channel();
    sender.send({});
    const auto got = receiver.wait_until(Clock::now() + LONG_WAIT);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->has_value());
  }
  {
    auto [sender, receiver] = window::make_reply_channel();
    sender.send(std::unexpected<std::string>("its window wouldn't open"));
    sender.send({});  // a second send changes nothing
    const auto got = receiver.wait_until(Clock::now() + LONG_WAIT);
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->has_value());
    EXPECT_EQ(got->error(), "its window wouldn't open");
  }
}

TEST(ReplyChannel, SenderGoneUnsentEndsTheWaitWithNothing) {
  auto [sender, receiver] = window::make_reply_channel();
  std::thread([s = std::move(sender)] {}).join();
  // Returns as soon as the sender is gone (well before the deadline), with no result.
  EXPECT_FALSE(receiver.wait_until(Clock::now() + LONG_WAIT));
}

TEST(ReplyChannel, DeadlinePassesAndALateSendIsDiscarded) {
  auto channel = window::make_reply_channel();
  window::ReplySender sender = std::move(channel.first);
  {
    window::ReplyReceiver receiver = std::move(channel.second);
    EXPECT_FALSE(receiver.wait_until(Clock::now() + std::chrono::milliseconds(20)));
  }
  sender.send(std::unexpected<std::string>("late"));  // the waiter has gone: harmless
}

TEST(EditorJob, ResultTravelsBackAndTheJobReleasesShared) {
  auto shared = counted_reference();
  auto [sender, receiver] = window::make_reply_channel();
  window::run_editor_job(window::EditorJob{std::move(sender), shared, false});  // hide, on the main thread
  const auto got = receiver.wait_until(Clock::now() + LONG_WAIT);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->has_value());
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(EditorJob, JobWhoseWaiterHasGoneStillRunsHarmlessly) {
  auto shared = counted_reference();
  {
    auto [sender, receiver] = window::make_reply_channel();
    tidewell_vsthost::platform::dispatch_async(
        [job = window::EditorJob{std::move(sender), shared, false}]() mutable { window::run_editor_job(std::move(job)); });
  }  // the receiving end is dropped before the job runs
  EXPECT_TRUE(pump_until([&] { return shared.use_count() == 1; }));
}

TEST(EditorJob, RequestFromTheServingThreadIsAnsweredByTheMainThread) {
  auto shared = counted_reference();
  std::atomic<bool> done{false};
  std::expected<void, std::string> result = std::unexpected<std::string>("not answered");
  std::thread serving([&] {
    result = window::request_editor(shared, false);  // hide_editor before any open_editor
    done = true;
  });
  EXPECT_TRUE(pump_until([&] { return done.load(); }));
  serving.join();
  EXPECT_TRUE(result.has_value());
  EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace window_test
