#pragma once
// The UTF-8 check that every command-line argument has to pass before any command runs.

#include <string_view>

namespace tidewell_vsthost::helper {

// True when `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) noexcept;

}  // namespace tidewell_vsthost::helper
