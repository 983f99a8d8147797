#pragma once
// A repeating timer on the application loop: work the main thread does again and again while
// something lasts (an editor's meters), with no thread of its own and no wake-up between ticks.

#include <chrono>
#include <memory>

#include "platform/task.hpp"

namespace tidewell_vsthost::platform {

// RepeatingTimer: while it lives, `tick` runs on the main thread, from the application loop, about
// every `interval` (never sooner; later when the main thread is busy, without catching up). The first
// tick comes one interval after creation. Owns the task; when the timer goes, the task goes with it
// and never runs again.
// Made, moved and destroyed on the main thread only, and not by its own tick.
class RepeatingTimer {
 public:
  RepeatingTimer() noexcept = default;
  // Main thread. `interval` is held to at least a millisecond.
  RepeatingTimer(std::chrono::milliseconds interval, Task tick);
  RepeatingTimer(RepeatingTimer&& other) noexcept = default;
  RepeatingTimer& operator=(RepeatingTimer&& other) noexcept = default;
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;
  ~RepeatingTimer() = default;

  explicit operator bool() const noexcept { return state_ != nullptr; }

  struct State;
  // How each port lets a timer's state go when the timer goes (main thread): the task goes at once
  // and never runs again.
  struct Stop {
    void operator()(State* state) const noexcept;
  };

 private:
  std::unique_ptr<State, Stop> state_;
};

}  // namespace tidewell_vsthost::platform
