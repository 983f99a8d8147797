// The run loop lent to plug-ins: descriptors and timers served on the main thread by the main loop,
// one reference per registration, and handlers that change the registrations from their callbacks.

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "fixtures/common/plugin_object.hpp"
#include "fixtures/editor/view.hpp"
#include "platform/run_loop.hpp"
#include "vst3/ref.hpp"
#include "vst3/run_loop.hpp"
#include "unit/platform/pump.hpp"

namespace platform_test {
namespace {

using vst3::Linux::IEventHandler;
using vst3::Linux::IRunLoop;
using vst3::Linux::ITimerHandler;

// Handler: a descriptor and timer handler that counts its calls, notes whether they came on the
// main thread, and runs what the test gives it.
class Handler final : public fixture::PluginObject<Handler, IEventHandler, ITimerHandler> {
 public:
  // Reading an eventfd resets its counter to zero, so the descriptor stops being readable. Without
  // the read it would stay ready, and the tests that expect exactly one call could see more. The
  // result is ignored because only the reset matters.
  void onFDIsSet(vst3::Linux::FileDescriptor fd) override {
    std::uint64_t value = 0;
    [[maybe_unused]] const auto got = ::read(fd, &value, sizeof value);
    called(fd);
  }
  // Timers have no descriptor, so -1 stands in for one in last_fd.
  void onTimer() override { called(-1); }

  int calls = 0;
  // -2 means no call yet, -1 a timer call, anything else the descriptor served.
  int last_fd = -2;
  // Once false it stays false, so a single call on a wrong thread is still seen at the end of a
  // test.
  bool all_on_main = true;
  std::function<void()> then;

 private:
  // `then` runs last, so it sees the counts of the current call. It may unregister this handler;
  // the test's own reference keeps the object alive meanwhile.
  void called(int fd) {
    ++calls;
    last_fd = fd;
    all_on_main = all_on_main && fixture::editor::on_main_thread();
    if (then) then();
  }
};

// EventFd: a descriptor that a test makes readable. Owns the descriptor.
struct EventFd {
  // Non-blocking, so a read with nothing signalled returns an error instead of hanging the main
  // thread.
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~EventFd() { ::close(fd); }
  // Adds 1 to the counter; two signals before a read still make for a single readable state.
  void signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
  }
};

// The query hands over a counted reference, which adopt takes without adding another. EXPECT is
// used because ASSERT can't return from a function with a result.
vst3::Ref<IRunLoop> run_loop() {
  void* found = nullptr;
  EXPECT_EQ(tidewell_vsthost::platform::query_platform_interface(IRunLoop::iid.data(), &found), vst3::kResultOk);
  return vst3::Ref<IRunLoop>::adopt(static_cast<IRunLoop*>(found));
}

// Adopting the creation reference makes count() 1 before any registration, the base for the counts
// checked below.
vst3::Ref<Handler> handler() { return vst3::Ref<Handler>::adopt(new Handler); }

TEST(RunLoop, TimersWithExtremeIntervalsNeitherSpinNorOverflow) {
  auto loop = run_loop();
  auto never = handler();
  auto often = handler();
  ASSERT_EQ(loop->registerTimer(never.get(), UINT64_MAX), vst3::kResultOk);
  ASSERT_EQ(loop->registerTimer(often.get(), 0), vst3::kResultOk);
  const auto start = std::chrono::steady_clock::now();
  pump_for(std::chrono::milliseconds(60));
  // Cut to whole milliseconds: 60.9 ms gives 60, and the 1 added below makes the limit 61 calls.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(never->calls, 0);  // an interval past the clock's range must not wrap into the past
  EXPECT_GT(often->calls, 0);
  EXPECT_LE(often->calls, elapsed + 1);  // an interval of 0 fires at most once a millisecond
  EXPECT_EQ(loop->unregisterTimer(never.get()), vst3::kResultOk);
  EXPECT_EQ(loop->unregisterTimer(often.get()), vst3::kResultOk);
}

// The callback holds the main thread until the other thread is about to unregister, then lingers
// 30 ms. An unregister that doesn't wait would write its note first and turn the order round.
TEST(RunLoop, UnregisteringFromAnotherThreadWaitsForTheCallInProgress) {
  auto loop = run_loop();
  auto h = handler();
  std::atomic<bool> entered{false};
  std::atomic<bool> unregistering{false};
  std::mutex order_mutex;
  std::vector<std::string> order;
  // Both threads append, so each note takes the lock.
  const auto note = [&](const char* what) {
    std::lock_guard lock(order_mutex);
    order.emplace_back(what);
  };
  h->then = [&] {
    // exchange returns the old value, so only the first call goes through the handshake; a stray
    // second one would still show in `calls`.
    if (entered.exchange(true)) return;
    while (!unregistering.load()) std::this_thread::yield();
    // Give a wrong unregister every chance to return while this call is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    note("callback returned");
  };
  ASSERT_EQ(loop->registerTimer(h.get(), 1), vst3::kResultOk);
  std::thread plugin_thread([&] {
    while (!entered.load()) std::this_thread::yield();
    // Set just before the call, since the callback waits for it and unregister waits for the
    // callback.
    unregistering = true;
    EXPECT_EQ(loop->unregisterTimer(h.get()), vst3::kResultOk);
    note("unregister returned");
  });
  // The callback can run only while this thread turns the loop; the lock is needed because the
  // other thread may be adding its note.
  ASSERT_TRUE(pump_until([&] {
    std::lock_guard lock(order_mutex);
    return order.size() == 2;
  }));
  plugin_thread.join();
  EXPECT_EQ(order, (std::vector<std::string>{"callback returned", "unregister returned"}));
  EXPECT_EQ(h->count(), 1);  // the loop's reference went before unregister returned
  EXPECT_EQ(h->calls, 1);
}

TEST(RunLoop, DescriptorIsServedOnTheMainThreadWhileRegistered) {
  auto loop = run_loop();
  auto h = handler();
  EventFd e;
  ASSERT_EQ(loop->registerEventHandler(h.get(), e.fd), vst3::kResultOk);
  EXPECT_EQ(h->count(), 2);  // the run loop's reference

  pump_for(std::chrono::milliseconds(20));
  EXPECT_EQ(h->calls, 0);  // nothing to read yet
  e.signal();
  ASSERT_TRUE(pump_until([&] { return h->calls == 1; }));
  EXPECT_EQ(h->last_fd, e.fd);
  EXPECT_TRUE(h->all_on_main);

  ASSERT_EQ(loop->unregisterEventHandler(h.get()), vst3::kResultOk);
  EXPECT_EQ(h->count(), 1);  // released before unregister returned
  // Readable again, but no longer watched, so the count must stay at 1.
  e.signal();
  pump_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h->calls, 1);
}

TEST(RunLoop, TimerFiresOnTheMainThreadUntilUnregistered) {
  auto loop = run_loop();
  auto h = handler();
  ASSERT_EQ(loop->registerTimer(h.get(), 5), vst3::kResultOk);
  EXPECT_EQ(h->count(), 2);
  ASSERT_TRUE(pump_until([&] { return h->calls >= 3; }));
  EXPECT_TRUE(h->all_on_main);
  EXPECT_EQ(h->last_fd, -1);

  ASSERT_EQ(loop->unregisterTimer(h.get()), vst3::kResultOk);
  EXPECT_EQ(h->count(), 1);
  // The exact count isn't known, as one turn may fire the timer after the third call is reached;
  // only a change from here on is an error.
  const int calls = h->calls;
  pump_for(std::chrono::milliseconds(40));
  EXPECT_EQ(h->calls, calls);
}

// Here unregister runs inside the call it would otherwise wait for, on the same thread, so it has
// to return at once instead of waiting.
TEST(RunLoop, TimerMayUnregisterItselfFromItsOwnCallback) {
  auto loop = run_loop();
  auto h = handler();
  // Starts as an error, so a callback that never stored its result can't pass for success.
  vst3::tresult unregistered = vst3::kInternalError;
  h->then = [&] {
    unregistered = loop->unregisterTimer(h.get());
    EXPECT_EQ(h->count(), 1);  // the loop's reference is gone already, inside the callback
  };
  ASSERT_EQ(loop->registerTimer(h.get(), 2), vst3::kResultOk);
  ASSERT_TRUE(pump_until([&] { return h->calls == 1; }));
  pump_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h->calls, 1);
  EXPECT_EQ(unregistered, vst3::kResultOk);
}

TEST(RunLoop, HandlerUnregisteredByAnotherInTheSameTurnIsNotCalled) {
  auto loop = run_loop();
  auto a = handler();
  auto b = handler();
  EventFd ea;
  EventFd eb;
  // Whichever runs first unregisters both; the other was ready in the same turn, yet is never called.
  const auto unregister_both = [&] {
    loop->unregisterEventHandler(a.get());
    loop->unregisterEventHandler(b.get());
  };
  a->then = unregister_both;
  b->then = unregister_both;
  ASSERT_EQ(loop->registerEventHandler(a.get(), ea.fd), vst3::kResultOk);
  ASSERT_EQ(loop->registerEventHandler(b.get(), eb.fd), vst3::kResultOk);
  // Both are signalled before the loop turns again, so one turn finds both ready.
  ea.signal();
  eb.signal();
  ASSERT_TRUE(pump_until([&] { return a->calls + b->calls >= 1; }));
  pump_for(std::chrono::milliseconds(30));
  EXPECT_EQ(a->calls + b->calls, 1);
  EXPECT_EQ(a->count(), 1);
  EXPECT_EQ(b->count(), 1);
}

TEST(RunLoop, CallbackMayRegisterANewHandler) {
  auto loop = run_loop();
  auto first = handler();
  auto timer = handler();
  EventFd e;
  // Adds one registration and removes its own while the loop is still serving it; neither may
  // disturb the other.
  first->then = [&] {
    EXPECT_EQ(loop->registerTimer(timer.get(), 3), vst3::kResultOk);
    EXPECT_EQ(loop->unregisterEventHandler(first.get()), vst3::kResultOk);
  };
  ASSERT_EQ(loop->registerEventHandler(first.get(), e.fd), vst3::kResultOk);
  e.signal();
  ASSERT_TRUE(pump_until([&] { return timer->calls >= 2; }));
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(loop->unregisterTimer(timer.get()), vst3::kResultOk);
  EXPECT_EQ(timer->count(), 1);
}

TEST(RunLoop, UnregisteringAHandlerDropsAllItsDescriptors) {
  auto loop = run_loop();
  auto h = handler();
  EventFd one;
  EventFd two;
  ASSERT_EQ(loop->registerEventHandler(h.get(), one.fd), vst3::kResultOk);
  ASSERT_EQ(loop->registerEventHandler(h.get(), two.fd), vst3::kResultOk);
  EXPECT_EQ(h->count(), 3);  // one reference per registration
  // Only the second descriptor is signalled, so last_fd proves that the two are told apart.
  two.signal();
  ASSERT_TRUE(pump_until([&] { return h->calls == 1; }));
  EXPECT_EQ(h->last_fd, two.fd);

  // One call drops both registrations, and the count goes from 3 to 1.
  ASSERT_EQ(loop->unregisterEventHandler(h.get()), vst3::kResultOk);
  EXPECT_EQ(h->count(), 1);
  one.signal();
  two.signal();
  pump_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h->calls, 1);
}

TEST(RunLoop, RefusesWhatItCannotServe) {
  auto loop = run_loop();
  auto h = handler();
  EventFd e;
  EXPECT_EQ(loop->registerEventHandler(nullptr, e.fd), vst3::kInvalidArgument);
  EXPECT_EQ(loop->registerEventHandler(h.get(), -1), vst3::kInvalidArgument);
  EXPECT_EQ(loop->registerTimer(nullptr, 10), vst3::kInvalidArgument);
  EXPECT_EQ(loop->unregisterEventHandler(h.get()), vst3::kInvalidArgument);  // never registered
  EXPECT_EQ(loop->unregisterTimer(h.get()), vst3::kInvalidArgument);
  EXPECT_EQ(loop->unregisterEventHandler(nullptr), vst3::kInvalidArgument);
  // None of the refused calls kept or dropped a reference.
  EXPECT_EQ(h->count(), 1);
}

TEST(RunLoop, ClosedDescriptorIsNoLongerWatchedButStaysRegistered) {
  auto loop = run_loop();
  auto h = handler();
  // On the heap, so that the descriptor can be closed midway through the test.
  auto* e = new EventFd;
  const int fd = e->fd;
  ASSERT_EQ(loop->registerEventHandler(h.get(), fd), vst3::kResultOk);
  delete e;  // closed behind the loop's back
  pump_for(std::chrono::milliseconds(30));
  EXPECT_EQ(h->calls, 0);
  // Unregistering goes by handler, so it still works and gives back the reference although the
  // descriptor is gone.
  EXPECT_EQ(loop->unregisterEventHandler(h.get()), vst3::kResultOk);
  EXPECT_EQ(h->count(), 1);
}

TEST(RunLoop, RegistrationFromAnotherThreadIsServedOnTheMainThread) {
  auto loop = run_loop();
  auto h = handler();
  // Joined before the loop is turned, so registering must not depend on the main thread being free
  // to answer.
  std::thread([&] { EXPECT_EQ(loop->registerTimer(h.get(), 3), vst3::kResultOk); }).join();
  ASSERT_TRUE(pump_until([&] { return h->calls >= 2; }));
  EXPECT_TRUE(h->all_on_main);
  EXPECT_EQ(loop->unregisterTimer(h.get()), vst3::kResultOk);
}

TEST(RunLoop, OneRunLoopAnswersForTheProcess) {
  auto first = run_loop();
  auto second = run_loop();
  EXPECT_EQ(first.get(), second.get());
  void* unknown = nullptr;
  ASSERT_EQ(first->queryInterface(vst3::FUnknown::iid.data(), &unknown), vst3::kResultOk);
  // Gives back the reference the successful query added.
  static_cast<vst3::FUnknown*>(unknown)->release();
  // Pointing at itself makes it a non-null value, so even a null written by the refused query
  // would be noticed.
  void* none = &none;
  EXPECT_EQ(tidewell_vsthost::platform::query_platform_interface(vst3::IPlugFrame::iid.data(), &none),
            vst3::kNoInterface);
  EXPECT_EQ(none, &none);  // a refused interface leaves the caller's pointer as it was
}

}  // namespace
}  // namespace platform_test
