#pragma once
// Automation files: a parameter's course through a render, one point a line:
//
//   # seconds, parameter, value
//   0,    Gain, 0 dB
//   2.5,  Gain, -60 dB
//   1,    #1,   0.25n
//
// The parameter is a title (any letter case) or #ID; the value, the rest of the line, as --param
// takes it (written_value). `#` starts a comment to the end of the line, except where it and a digit
// open the parameter field (#ID); blanks around fields and blank lines are ignored.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tools/render/written_value.hpp"

namespace tidewell_vsthost::tools {

// AutomationLine: one point as a line of the file gives it, before the effect has been asked what
// its parameter and value mean. A plain value.
struct AutomationLine {
  std::size_t line = 0;  // counted from 1
  double seconds = 0;    // from the start of the input, never negative
  std::string parameter;
  WrittenValue value;

  friend bool operator==(const AutomationLine&, const AutomationLine&) = default;
};

// The points of a whole file's text, in the file's order. The reason for the first line that is not
// a point, as "NAME:LINE: ..." (`name` is the file's as the person gave it).
std::expected<std::vector<AutomationLine>, std::string> parse_automation(std::string_view text, const std::string& name);

}  // namespace tidewell_vsthost::tools
