#include "tools/common/text.hpp"

#include <cmath>
#include <cstdio>

namespace tidewell_vsthost::tools {

std::string time_text(double seconds) {
  const auto millis = static_cast<std::uint64_t>(std::llround(std::max(seconds, 0.0) * 1000.0));
  const std::uint64_t hours = millis / 3600000;
  const std::uint64_t minutes = millis / 60000 % 60;
  const double rest = static_cast<double>(millis % 60000) / 1000.0;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%06.3f", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), rest);
  } else {
    std::snprintf(text, sizeof text, "%llu:%06.3f", static_cast<unsigned long long>(minutes), rest);
  }
  return text;
}

std::string position_text(std::uint64_t frame, int rate) {
  const double seconds = rate > 0 ? static_cast<double>(frame) / rate : 0.0;
  return time_text(seconds) + " (sample " + count_text(frame) + ")";
}

std::string level_text(float peak) {
  if (!(peak > 0.0f)) return "silence";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  return text;
}

std::string count_text(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace tidewell_vsthost::tools
