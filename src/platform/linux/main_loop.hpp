#pragma once
// The Linux application loop's extension point: sources that add descriptors to its poll and need
// turns by a deadline (the X connection, the run loop lent to plug-in editors). Main thread only.

#include <poll.h>

#include <chrono>
#include <vector>

namespace tidewell_vsthost::platform::linux_loop {

using Clock = std::chrono::steady_clock;

// LoopSource: something the main loop polls for. Not owned by the loop; the source removes itself
// before it goes away.
class LoopSource {
 public:
  // Main thread, before each poll: append the descriptors to watch; lower `deadline` to the time by
  // which this source needs its next turn.
  virtual void prepare(std::vector<pollfd>& fds, Clock::time_point& deadline) = 0;
  // Main thread, after each poll (fds hold the results, every source's entries included): do what is
  // ready or due. May add or remove sources.
  virtual void dispatch(const std::vector<pollfd>& fds) = 0;

 protected:
  ~LoopSource() = default;
};

// Main thread.
void add_source(LoopSource& source);
void remove_source(LoopSource& source);

// Main thread: one turn of the loop (poll, posted work, sources), waiting at most `longest`.
// The application loop is this, forever; tests use it to drive the loop by hand.
void run_once(Clock::duration longest);

}  // namespace tidewell_vsthost::platform::linux_loop
