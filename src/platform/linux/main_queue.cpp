// The Linux main queue and application loop: a mutex-guarded FIFO woken through an eventfd, and a
// poll loop over that descriptor and the registered sources.

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/linux/main_loop.hpp"
#include "platform/main_queue.hpp"
#include "platform/threads.hpp"

namespace tidewell_vsthost::platform {
namespace {

// Queue: the posted work and the descriptor that wakes the main loop. One per process, never destroyed
// (work may still be posted while the process exits).
class Queue {
 public:
  Queue() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) std::abort();
  }

  // Any thread.
  void post(Task task) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  // Main thread: runs what is queued, one item at a time, in order; the lock is never held while
  // work runs, so work may post more work.
  void drain() {
    std::uint64_t count = 0;
    while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    for (;;) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return;
        task = std::move(items_.front());
        items_.pop_front();
      }
      task();
    }
  }

  int wake_fd() const { return wake_; }

 private:
  std::mutex mutex_;
  std::deque<Task> items_;
  int wake_;
};

Queue& queue() {
  static Queue* q = new Queue;  // deliberately never destroyed
  return *q;
}

std::vector<linux_loop::LoopSource*>& sources() {
  static std::vector<linux_loop::LoopSource*> s;  // main thread only
  return s;
}

}  // namespace

void dispatch_async(Task task) { queue().post(std::move(task)); }

void dispatch_sync(Task task) {
  if (is_main_thread()) {
    task();
    return;
  }
  // The flag that tells the poster its task has run; on the poster's stack, which waits until the
  // main thread is done with it.
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  } done;
  queue().post([&task, &done] {
    task();
    std::lock_guard lock(done.mutex);
    done.done = true;
    done.cv.notify_one();
  });
  std::unique_lock lock(done.mutex);
  done.cv.wait(lock, [&] { return done.done; });
}

namespace linux_loop {

void add_source(LoopSource& source) {
  auto& s = sources();
  if (std::find(s.begin(), s.end(), &source) == s.end()) s.push_back(&source);
}

void remove_source(LoopSource& source) { std::erase(sources(), &source); }

void run_once(Clock::duration longest) {
  std::vector<pollfd> fds;
  fds.push_back({queue().wake_fd(), POLLIN, 0});
  const auto now = Clock::now();
  auto deadline = now + longest;
  const auto turn = sources();  // a source may add or remove sources while it runs
  for (LoopSource* source : turn) source->prepare(fds, deadline);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - now, Clock::duration::zero()));
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(wait.count(), 1 << 30)));
  if (ready < 0 && errno != EINTR) std::abort();
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) queue().drain();
  for (LoopSource* source : turn) {
    // Skip sources removed by an earlier one during this turn.
    if (std::find(sources().begin(), sources().end(), source) != sources().end()) source->dispatch(fds);
  }
}

}  // namespace linux_loop

void run_application_loop() {
  for (;;) linux_loop::run_once(std::chrono::hours(1));
}

}  // namespace tidewell_vsthost::platform
