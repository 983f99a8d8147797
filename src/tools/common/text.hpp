#pragma once
// How the tidewell program writes times, positions and levels for people.

#include <cstdint>
#include <string>

namespace tidewell_vsthost::tools {

// "1:02.345" (minutes, seconds, milliseconds; hours first when there are any: "1:00:02.345").
std::string time_text(double seconds);
// "0:01.067 (sample 51,200)": where frame `frame` lies in a file at `rate`.
std::string position_text(std::uint64_t frame, int rate);
// "-6.0 dBFS" for a peak level (1.0 = full scale), "silence" for 0.
std::string level_text(float peak);
// "12,345,678".
std::string count_text(std::uint64_t count);

}  // namespace tidewell_vsthost::tools
