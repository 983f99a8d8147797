// The stand-in's libdispatch main queue and uptime clock. Queued work
// runs only when the main thread serves the queue (the application's run, dispatch_main, or a test's
// run_main_queue), one item at a time, in posting order. Deferred work (dispatch_after_f) waits apart
// until a test says its time has come (fire_deferred), whatever time it named.

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

#include "apple/dispatch.hpp"
#include "apple/time.hpp"
#include "unit/macos/standin/state.hpp"

namespace apple = tidewell_vsthost::apple;

namespace standin {
namespace {

// Queue: the main queue's items. One per process, never destroyed.
struct Queue {
  // Item: one piece of queued work; `done` is set (and `ran` signalled) once it has run.
  struct Item {
    void* context;
    apple::dispatch_function_t work;
    bool* done;  // the waiting poster's flag, for dispatch_sync_f; null for dispatch_async_f
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> items;
  std::deque<Item> deferred;  // dispatch_after_f's, in posting order
};

Queue& queue() {
  static auto* q = new Queue;
  return *q;
}

// How long a dispatch_sync_f poster waits before the test is declared hung.
constexpr auto SYNC_LIMIT = std::chrono::seconds(30);

bool checked_queue(apple::dispatch_queue_t q, apple::dispatch_function_t work, const char* what) {
  if (q != apple::main_queue()) {
    fault(std::string(what) + " to a queue other than the main queue");
    return false;
  }
  if (work == nullptr) {
    fault(std::string(what) + " without a function");
    return false;
  }
  return true;
}

}  // namespace

std::size_t run_main_queue() {
  if (!on_main_thread()) {
    fault("the main queue served off the main thread");
    return 0;
  }
  Queue& q = queue();
  std::size_t ran = 0;
  for (;;) {
    Queue::Item item;
    {
      std::lock_guard lock(q.mutex);
      if (q.items.empty()) return ran;
      item = q.items.front();
      q.items.pop_front();
      q.changed.notify_all();
    }
    item.work(item.context);
    ++ran;
    if (item.done != nullptr) {
      std::lock_guard lock(q.mutex);
      *item.done = true;
      q.changed.notify_all();
    }
  }
}

std::size_t fire_deferred() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  const std::size_t due = q.deferred.size();
  q.items.insert(q.items.end(), q.deferred.begin(), q.deferred.end());
  q.deferred.clear();
  q.changed.notify_all();
  return due;
}

std::size_t deferred() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.deferred.size();
}

std::size_t pending() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.items.size();
}

bool wait_for_pending(std::size_t items, std::chrono::milliseconds limit) {
  Queue& q = queue();
  std::unique_lock lock(q.mutex);
  return q.changed.wait_for(lock, limit, [&] { return q.items.size() >= items; });
}

}  // namespace standin

namespace tidewell_vsthost::apple {

// The main queue object; only its address matters.
struct dispatch_queue_s {
  char unused;
};

extern "C" {

dispatch_queue_s _dispatch_main_q{};

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  if (!standin::checked_queue(queue, work, "dispatch_async_f")) return;
  standin::record("dispatch_async_f main");
  standin::Queue& q = standin::queue();
  std::lock_guard lock(q.mutex);
  q.items.push_back({context, work, nullptr});
  q.changed.notify_all();
}

void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
  if (!standin::checked_queue(queue, work, "dispatch_sync_f")) return;
  if (standin::on_main_thread()) {
    standin::fault("dispatch_sync_f to the main queue from the main thread, which deadlocks");
    return;
  }
  standin::record("dispatch_sync_f main");
  standin::Queue& q = standin::queue();
  std::unique_lock lock(q.mutex);
  bool done = false;
  q.items.push_back({context, work, &done});
  q.changed.notify_all();
  if (!q.changed.wait_for(lock, standin::SYNC_LIMIT, [&] { return done; })) {
    // The item still points at the caller's frame: nothing sound can follow.
    std::fputs("stand-in: dispatch_sync_f was never served\n", stderr);
    std::abort();
  }
}

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta) {
  standin::record(std::string("dispatch_time ") + (when == DISPATCH_TIME_NOW ? "now" : std::to_string(when)) + " +" +
                  std::to_string(delta) + " ns");
  const std::uint64_t base = when == DISPATCH_TIME_NOW ? clock_gettime_nsec_np(8) : when;
  return base + static_cast<std::uint64_t>(delta);
}

void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work) {
  if (!standin::checked_queue(queue, work, "dispatch_after_f")) return;
  if (when == DISPATCH_TIME_NOW) standin::fault("dispatch_after_f for now: dispatch_async_f does that");
  standin::record("dispatch_after_f main");
  standin::Queue& q = standin::queue();
  std::lock_guard lock(q.mutex);
  q.deferred.push_back({context, work, nullptr});
}

// The real one never returns; this one serves what is queued, then returns.
void dispatch_main(void) {
  standin::record("dispatch_main");
  standin::run_main_queue();
}

std::uint64_t clock_gettime_nsec_np(clockid_t clock) {
  // CLOCK_UPTIME_RAW is 8 in Apple's <time.h>; 4 (CLOCK_MONOTONIC_RAW) goes on counting in sleep.
  if (clock != 8) standin::fault("clock_gettime_nsec_np with clock " + std::to_string(clock));
  if (const std::uint64_t fixed = standin::settings().uptime_ns; fixed != 0) return fixed;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // extern "C"

}  // namespace tidewell_vsthost::apple
