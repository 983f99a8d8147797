#pragma once
// Deadlines as points on the steady clock, and the waits bounded by them.

#include <chrono>

namespace tidewell_vsthost::client {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline after(std::chrono::milliseconds span) { return Clock::now() + span; }

// What poll() should wait, in milliseconds, rounded up so that a wait never ends just short of it.
int poll_timeout(Deadline until) noexcept;

// Waits until `fd` is readable (or writable, for `write`), at its end, or in error: true; false
// when the deadline passes first.
bool wait_for(int fd, bool write, Deadline until) noexcept;

}  // namespace tidewell_vsthost::client
