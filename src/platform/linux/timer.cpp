// The Linux repeating timer: a source of the main loop that asks for a turn by its next tick and
// runs the tick when that time has come.

#include <algorithm>
#include <utility>

#include "platform/linux/main_loop.hpp"
#include "platform/timer.hpp"

namespace tidewell_vsthost::platform {

using linux_loop::Clock;

// State: the timer's task and schedule; registered with the main loop while it lives. Main thread only.
struct RepeatingTimer::State final : linux_loop::LoopSource {
  State(Clock::duration every, Task work) : interval(every), next(Clock::now() + every), tick(std::move(work)) {
    linux_loop::add_source(*this);
  }
  ~State() { linux_loop::remove_source(*this); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void prepare(std::vector<pollfd>&, Clock::time_point& deadline) override { deadline = std::min(deadline, next); }

  void dispatch(const std::vector<pollfd>&) override {
    const auto now = Clock::now();
    if (now < next) return;
    // Counted from now, not from when the tick was due: a loop held up elsewhere gets one tick, not a burst.
    next = now + interval;
    tick();
  }

  Clock::duration interval;
  Clock::time_point next;
  Task tick;
};

RepeatingTimer::RepeatingTimer(std::chrono::milliseconds interval, Task tick)
    : state_(new State(std::max(interval, std::chrono::milliseconds(1)), std::move(tick))) {}

// The state is the timer's alone: it leaves the main loop as it goes.
void RepeatingTimer::Stop::operator()(State* state) const noexcept { std::default_delete<State>()(state); }

}  // namespace tidewell_vsthost::platform
