#pragma once
// The scan report's line format: one compact JSON object per Found. Pure functions, any thread.

#include <string>
#include <string_view>

#include "found.hpp"

namespace tidewell_vsthost::helper::module {

// A JSON string: the bytes between double quotes, with '"', '\\' and control bytes escaped and every
// other byte (UTF-8 included) written as itself.
std::string json_string(std::string_view bytes);

// {"path":...,"cid":...,"name":...,"vendor":...,"kinds":...} and a line feed, without any whitespace.
std::string report_line(const Found& found);

}  // namespace tidewell_vsthost::helper::module
