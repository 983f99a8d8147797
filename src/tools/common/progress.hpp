#pragma once
// The progress bar of a render.

#include <chrono>
#include <cstdint>
#include <string>

namespace tidewell_vsthost::tools {

// Progress: a one-line progress bar on standard error (percent, speed as a multiple of real time,
// time left), redrawn at most ten times a second, and nothing at all unless standard error is a
// terminal. Owns the line it draws (cleared when it goes); owned by one render.
class Progress {
 public:
  // `label` starts the line; `quiet` turns it off even on a terminal.
  Progress(std::string label, int rate, bool quiet);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // `done` of `total` frames (total 0 when the length is unknown) have been rendered.
  void update(std::uint64_t done, std::uint64_t total);

 private:
  using Clock = std::chrono::steady_clock;
  std::string label_;
  int rate_;
  bool shown_;
  bool drawn_ = false;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_{};
};

}  // namespace tidewell_vsthost::tools
