#pragma once
// The scan report's line: one compact JSON object per EffectInfo, written by `scan` and read by parents.
// The writer and the reader take their keys from one list. Pure functions, any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "proto/effect_info.hpp"

namespace tidewell_vsthost::proto {

// The members of a line, in the order they are written, and the field of EffectInfo each one carries.
struct ScanKey {
  std::string_view key;
  std::string EffectInfo::*field;
};
inline constexpr std::array<ScanKey, 5> SCAN_KEYS{{{"path", &EffectInfo::path},
                                                   {"cid", &EffectInfo::cid},
                                                   {"name", &EffectInfo::name},
                                                   {"vendor", &EffectInfo::vendor},
                                                   {"kinds", &EffectInfo::kinds}}};

// A JSON string: the bytes between double quotes, with '"', '\\' and control bytes escaped and every
// other byte (UTF-8 included) written as itself.
std::string json_string(std::string_view bytes);

// {"path":...,"cid":...,"name":...,"vendor":...,"kinds":...} and a line feed, without any whitespace.
std::string scan_line(const EffectInfo& found);

// One line of a report (its line feed optional) read back: nothing unless it is a JSON object with
// every key as a string. Keys it does not know are ignored, so a newer helper's lines still read.
std::optional<EffectInfo> found_of(std::string_view line);

}  // namespace tidewell_vsthost::proto
