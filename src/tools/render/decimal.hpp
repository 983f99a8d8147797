#pragma once
// Decimal numbers as people write them in arguments and automation files.

#include <optional>
#include <string_view>

namespace tidewell_vsthost::tools {

// The value of the whole text as std::from_chars reads a double in its general format: an optional
// '-', digits with an optional '.', an optional exponent (e or E, an optional sign, digits); no blank,
// no '+' in front, no hexadecimal, no inf or nan. Nothing for anything else or a value out of range.
// (Apple's C++ library has no from_chars for floating point.) Any thread.
std::optional<double> decimal_number(std::string_view text);

}  // namespace tidewell_vsthost::tools
