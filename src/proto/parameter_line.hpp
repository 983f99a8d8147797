#pragma once
// The parameter list's line: one compact JSON object per Parameter, what the helper answers a
// `parameters` request with, one line each, and what parents read. JSON lines, as the scan report:
// every language reads them with its standard library, a name says what each field is, and a newer
// helper may add keys that older parents skip. Pure functions, any thread.
//
//   {"id":0,"title":"Gain","short_title":"Gain","units":"dB","steps":0,"default":0.8333333333333334,
//    "value":0.8333333333333334,"text":"0.0","unit":0,"flags":["automate"]}
//
// "flags" lists those that are set, in this order: "automate", "read_only", "wraps", "list", "hidden",
// "program_change", "bypass".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proto/parameter.hpp"

namespace tidewell_vsthost::proto {

// The object and a line feed, without any whitespace; numbers as short as round-trips exactly.
std::string parameter_line(const Parameter& parameter);

// One line read back: nothing unless it is a JSON object with every key of the right type. Unknown
// keys and flags are ignored.
std::optional<Parameter> parameter_of(std::string_view line);

// A whole `parameters` reply read back, line by line; nothing when any line is not a parameter.
std::optional<std::vector<Parameter>> parameters_of(std::string_view lines);

}  // namespace tidewell_vsthost::proto
