#pragma once
// UTF-8 as this program checks and repairs it: one table of well-formed byte sequences (no overlong
// forms, no surrogates, nothing above U+10FFFF). Pure functions, any thread.

#include <string>
#include <string_view>

namespace tidewell_vsthost::utf8 {

// True when every byte sequence in `text` is well-formed.
bool well_formed(std::string_view text) noexcept;

// The text with one U+FFFD in place of each maximal subpart of an ill-formed sequence: the longest
// prefix of a well-formed sequence, or else the one offending byte.
std::string repaired(std::string_view bytes);

}  // namespace tidewell_vsthost::utf8
