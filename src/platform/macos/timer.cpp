// The macOS repeating timer: one deferred item on the main queue at a time, which runs the tick and
// queues the next. libdispatch cannot take back a deferred item, so a stopped timer's state stays
// with its last item, which then finds it stopped and frees it.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "apple/dispatch.hpp"
#include "platform/timer.hpp"

namespace tidewell_vsthost::platform {

// State: the task and its interval; owned by the item queued for the next tick. Main thread only.
struct RepeatingTimer::State {
  std::int64_t interval_ns;
  Task tick;
  bool stopped = false;
};

namespace {

void arm(RepeatingTimer::State* state);

// Main thread, from the main queue: one tick, then the next one queued; or, once stopped, the end.
void fire(void* context) {
  auto* state = static_cast<RepeatingTimer::State*>(context);
  if (state->stopped) {
    delete state;
    return;
  }
  state->tick();
  arm(state);
}

void arm(RepeatingTimer::State* state) {
  apple::dispatch_after_f(apple::dispatch_time(apple::DISPATCH_TIME_NOW, state->interval_ns), apple::main_queue(),
                          state, &fire);
}

}  // namespace

RepeatingTimer::RepeatingTimer(std::chrono::milliseconds interval, Task tick)
    : state_(new State{std::chrono::nanoseconds(std::max(interval, std::chrono::milliseconds(1))).count(),
                       std::move(tick)}) {
  arm(state_.get());
}

void RepeatingTimer::Stop::operator()(State* state) const noexcept {
  // The queued item owns the state and frees it when it comes; the task goes now.
  state->stopped = true;
  state->tick = Task();
}

}  // namespace tidewell_vsthost::platform
