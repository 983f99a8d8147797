// The run loop lent to plug-ins on Linux: descriptors they want watched and timers they want fired,
// every callback on the main thread inside the application loop. One for the whole process.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "vst3/object.hpp"
#include "platform/linux/main_loop.hpp"
#include "platform/main_queue.hpp"
#include "platform/run_loop.hpp"
#include "platform/threads.hpp"
#include "vst3/run_loop.hpp"

namespace tidewell_vsthost::platform {
namespace {

using linux_loop::Clock;
using vst3::Linux::IEventHandler;
using vst3::Linux::ITimerHandler;

inline constexpr vst3::uint64 LONGEST_TIMER_MS = 24ull * 60 * 60 * 1000;

// RunLoop: the registered descriptor handlers and timers, each holding one reference on its handler
// from registration until unregistration. Made at the first query, never destroyed.
class RunLoop final : public vst3::Object<RunLoop, vst3::Linux::IRunLoop>, public linux_loop::LoopSource {
 public:
  RunLoop() {
    if (is_main_thread()) {
      linux_loop::add_source(*this);
    } else {
      dispatch_async([this] { linux_loop::add_source(*this); });
    }
  }

  // Any thread (plug-ins call from their user-interface code). Never calls into the plug-in with the
  // lock held; a handler's reference is released before its unregister returns.
  vst3::tresult registerEventHandler(IEventHandler* handler, vst3::Linux::FileDescriptor fd) noexcept override {
    if (handler == nullptr || fd < 0) return vst3::kInvalidArgument;
    auto watch = std::make_shared<Watch>(vst3::Ref<IEventHandler>::retain(handler), fd);
    {
      std::lock_guard lock(mutex_);
      watches_.push_back(std::move(watch));
    }
    wake();
    return vst3::kResultOk;
  }

  vst3::tresult unregisterEventHandler(IEventHandler* handler) noexcept override {
    return unregister(watches_, handler);
  }

  vst3::tresult registerTimer(ITimerHandler* handler, vst3::Linux::TimerInterval milliseconds) noexcept override {
    if (handler == nullptr) return vst3::kInvalidArgument;
    // An interval of 0 would spin the loop: such a timer fires at most once per millisecond. A huge one
    // would overflow the clock and fire on every turn: it is held to a day, which is never in practice.
    const auto every = std::chrono::milliseconds(std::clamp<vst3::uint64>(milliseconds, 1, LONGEST_TIMER_MS));
    auto timer = std::make_shared<Timer>(vst3::Ref<ITimerHandler>::retain(handler), every, Clock::now() + every);
    {
      std::lock_guard lock(mutex_);
      timers_.push_back(std::move(timer));
    }
    wake();
    return vst3::kResultOk;
  }

  vst3::tresult unregisterTimer(ITimerHandler* handler) noexcept override { return unregister(timers_, handler); }

  // Main thread, from the main loop.
  void prepare(std::vector<pollfd>& fds, Clock::time_point& deadline) override {
    polled_.clear();
    std::lock_guard lock(mutex_);
    for (const auto& watch : watches_) {
      if (watch->closed) continue;
      polled_.emplace_back(watch, fds.size());
      fds.push_back({watch->fd, POLLIN, 0});
    }
    for (const auto& timer : timers_) deadline = std::min(deadline, timer->due);
  }

  // Main thread. Handlers may register and unregister anything from inside their callbacks: the
  // turn works on its own list, and each entry is checked for life right before its call.
  void dispatch(const std::vector<pollfd>& fds) override {
    const auto polled = std::move(polled_);
    polled_.clear();
    for (const auto& [watch, index] : polled) {
      const short events = index < fds.size() ? fds[index].revents : 0;
      if (events == 0) continue;
      IEventHandler* handler = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (!watch->live) continue;
        // A descriptor closed without unregistering would wake every poll; it is no longer watched.
        if ((events & POLLNVAL) != 0) {
          watch->closed = true;
          continue;
        }
        handler = watch->handler.get();
        calling_ = handler;
      }
      handler->onFDIsSet(watch->fd);
      called();
    }

    std::vector<std::shared_ptr<Timer>> timers;
    {
      std::lock_guard lock(mutex_);
      timers = timers_;
    }
    for (const auto& timer : timers) {
      ITimerHandler* handler = nullptr;
      {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        if (!timer->live || timer->due > now) continue;
        // After a stall the timer fires once and keeps its rhythm from now on.
        timer->due += timer->every;
        if (timer->due <= now) timer->due = now + timer->every;
        handler = timer->handler.get();
        calling_ = handler;
      }
      handler->onTimer();
      called();
    }
  }

 private:
  friend class vst3::Object<RunLoop, vst3::Linux::IRunLoop>;
  ~RunLoop() = default;

  // Watch and Timer: one registration each, holding one reference on its handler; shared between the
  // lists and the turn in progress, so a registration dropped mid-turn is seen as no longer live.
  struct Watch {
    Watch(vst3::Ref<IEventHandler> h, int f) : handler(std::move(h)), fd(f) {}
    vst3::Ref<IEventHandler> handler;
    int fd;
    bool live = true;
    bool closed = false;
  };
  struct Timer {
    Timer(vst3::Ref<ITimerHandler> h, Clock::duration e, Clock::time_point d)
        : handler(std::move(h)), every(e), due(d) {}
    vst3::Ref<ITimerHandler> handler;
    Clock::duration every;
    Clock::time_point due;
    bool live = true;
  };

  // Any thread: drops every registration of `handler` from `list`. The references go after the lock,
  // before returning.
  template <class Entry, class Handler>
  vst3::tresult unregister(std::vector<std::shared_ptr<Entry>>& list, Handler* handler) noexcept {
    if (handler == nullptr) return vst3::kInvalidArgument;
    std::vector<vst3::Ref<Handler>> dropped;
    {
      std::unique_lock lock(mutex_);
      std::erase_if(list, [&](const std::shared_ptr<Entry>& entry) {
        if (entry->handler.get() != handler) return false;
        entry->live = false;
        dropped.push_back(std::move(entry->handler));
        return true;
      });
      wait_out_call(lock, handler);
    }
    return dropped.empty() ? vst3::kInvalidArgument : vst3::kResultOk;
  }

  // Any thread but the main one, with the lock held: a handler unregistered by a plug-in thread while
  // the main thread is inside its callback is not let go until that call has returned. (On the main
  // thread the caller is that callback, or no call is in progress.)
  void wait_out_call(std::unique_lock<std::mutex>& lock, const vst3::FUnknown* handler) {
    if (is_main_thread()) return;
    call_done_.wait(lock, [&] { return calling_ != handler; });
  }

  // Main thread, after each callback.
  void called() {
    std::lock_guard lock(mutex_);
    calling_ = nullptr;
    call_done_.notify_all();
  }

  // A registration made off the main thread must reach a loop that may be asleep in poll.
  static void wake() {
    if (!is_main_thread()) dispatch_async([] {});
  }

  std::mutex mutex_;  // guards the lists, the entries' flags and times, and calling_
  std::condition_variable call_done_;
  const vst3::FUnknown* calling_ = nullptr;  // the handler the main thread is calling now, if any
  std::vector<std::shared_ptr<Watch>> watches_;
  std::vector<std::shared_ptr<Timer>> timers_;
  std::vector<std::pair<std::shared_ptr<Watch>, std::size_t>> polled_;  // main thread: this turn's fds
};

RunLoop& run_loop() {
  static RunLoop* loop = new RunLoop;  // lives as long as the process; plug-ins may keep references
  return *loop;
}

}  // namespace

vst3::tresult query_platform_interface(const char* iid, void** obj) noexcept {
  if (obj == nullptr || iid == nullptr) return vst3::kInvalidArgument;
  if (vst3::matches(iid, vst3::Linux::IRunLoop::iid)) {
    RunLoop& loop = run_loop();
    loop.addRef();
    *obj = static_cast<vst3::Linux::IRunLoop*>(&loop);
    return vst3::kResultOk;
  }
  return vst3::kNoInterface;  // the caller's pointer is left as it was
}

}  // namespace tidewell_vsthost::platform
