#pragma once
// A repeating timer on the application loop: work the main thread does again and again while
// something lasts (an editor's meters), with no thread of its own and no wake-up between ticks.

#include <chrono>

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
  RepeatingTimer(RepeatingTimer&& other) noexcept;
  RepeatingTimer& operator=(RepeatingTimer&& other) noexcept;
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;
  ~RepeatingTimer();

  explicit operator bool() const noexcept { return state_ != nullptr; }

  struct State;

 private:
  State* state_ = nullptr;
};

}  // namespace tidewell_vsthost::platform
