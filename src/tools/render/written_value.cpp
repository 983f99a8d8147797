/*
 * Decides whether a written value is a normalized number or text for the plug-in, from its last
 * and first characters once the blanks are off.
 */
#include "tools/render/written_value.hpp"

#include <cmath>

#include "tools/render/decimal.hpp"

namespace tidewell_vsthost::tools {
namespace {

bool starts_as_number(char c) noexcept { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

}  // namespace

std::string_view trimmed(std::string_view text) noexcept {
  const auto first = text.find_first_not_of(" \t");
  // Blank text returns here, before npos could reach substr.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::expected<WrittenValue, std::string> written_value(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::unexpected("no value given");
  WrittenValue written{std::nullopt, std::string(text)};
  // "-6 dB" ends in B and "On" starts with O, so both return with normalized empty; "0.25n" passes
  // both tests and goes on.
  if (text.back() != 'n' || !starts_as_number(text.front())) return written;

  std::string_view number = text.substr(0, text.size() - 1);
  // A decimal number takes no '+'; a person may well write one.
  if (number.starts_with('+')) number.remove_prefix(1);
  const std::optional<double> read = decimal_number(number);
  // The 0.0 is a mere filler: a failed read is rejected by the next test before value is used.
  const double value = read.value_or(0.0);
  if (!read || !std::isfinite(value)) {
    return std::unexpected("\"" + written.text + "\" is not a normalized value (a number from 0 to 1, then n)");
  }
  if (value < 0.0 || value > 1.0) return std::unexpected(written.text + " is outside 0..1 (a normalized value)");
  written.normalized = value;
  return written;
}

}  // namespace tidewell_vsthost::tools
