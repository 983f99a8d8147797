#pragma once
// How a child process ended, in the words a parent shows.

#include <string>

namespace tidewell_vsthost::client {

// Ending: how a child process ended, from its wait status, and the words for it.
// A plain value.
struct Ending {
  enum class How { exited, signaled, unknown } how = How::unknown;
  int code = 0;  // the exit status or the signal number

  static Ending of_wait_status(int status) noexcept;
  // "it exited with status N", "it crashed (segmentation fault)", "it ended" (when nobody could tell).
  std::string text() const;
};

}  // namespace tidewell_vsthost::client
