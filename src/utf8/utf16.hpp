#pragma once
// UTF-16 text from plug-ins (parameter titles, units, value texts) to UTF-8 and back. Pure functions,
// any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell_vsthost::utf8 {

// The UTF-8 of the units up to the first NUL or the end: a surrogate pair becomes one character, an
// unpaired surrogate (also a high one cut off at the end) U+FFFD. Always well-formed.
std::string from_utf16(std::u16string_view units);

// The UTF-16 of well-formed UTF-8 (anything else is repaired first), or nothing when it needs more
// than `most` units.
std::optional<std::u16string> to_utf16(std::string_view text, std::size_t most);

}  // namespace tidewell_vsthost::utf8
