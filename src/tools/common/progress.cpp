#include "tools/common/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tools/common/text.hpp"

namespace tidewell_vsthost::tools {

Progress::Progress(std::string label, int rate, bool quiet)
    : label_(std::move(label)), rate_(rate), shown_(!quiet && ::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  // Leaves the terminal where it was: the line cleared for what is printed next.
  if (drawn_) std::fputs("\r\x1b[K", stderr);
}

void Progress::update(std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const auto now = Clock::now();
  if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;

  const double elapsed = std::chrono::duration<double>(now - started_).count();
  const double audio = rate_ > 0 ? static_cast<double>(done) / rate_ : 0.0;
  const double speed = elapsed > 0.0 ? audio / elapsed : 0.0;
  std::string line = "\r" + label_;
  if (total > 0) {
    const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    constexpr int WIDTH = 30;
    const int filled = static_cast<int>(part * WIDTH);
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(WIDTH - filled), '-') + "] ";
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(part * 100.0));
    line += percent;
  } else {
    line += " " + time_text(audio);
  }
  if (speed > 0.0) {
    char speed_text[48];
    std::snprintf(speed_text, sizeof speed_text, "  %.1fx real time", speed);
    line += speed_text;
    if (total > done && done > 0) {
      const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
      line += "  " + time_text(left).substr(0, time_text(left).size() - 4) + " left";
    }
  }
  line += "\x1b[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace tidewell_vsthost::tools
