#pragma once
// An effect's parameters written out for people (a table) and for programs (JSON lines).

#include <optional>
#include <string>
#include <vector>

#include "tidewell/client/parameters.hpp"

namespace tidewell_vsthost::tools {

// ListedParameter: a parameter and the effect's own texts for the two ends of its range, which say
// more than 0 and 1 ("-60.0 dB", "+12.0 dB"). A plain value.
struct ListedParameter {
  client::Parameter parameter;
  std::optional<std::string> text_at_0;  // none when the effect would not write one
  std::optional<std::string> text_at_1;
};

// Its set flags as short words: "automate", "read-only", "wraps", "list", "hidden", "program-change",
// "bypass", in that order, separated by spaces.
std::string flag_words(const client::Parameter& parameter);

// A table with a heading: ID, TITLE, VALUE (its current text), UNITS, RANGE ("text at 0 .. text at 1",
// "?" for a text the effect would not write), STEPS ("-" when continuous), FLAGS.
std::string parameter_table(const std::vector<ListedParameter>& listed);

// One JSON object a line: the helper's parameter line (id, title, short_title, units, steps, default,
// value, text, unit, flags) with "text_at_0" and "text_at_1" added (null when the effect would not
// write one).
std::string parameter_json_lines(const std::vector<ListedParameter>& listed);

}  // namespace tidewell_vsthost::tools
