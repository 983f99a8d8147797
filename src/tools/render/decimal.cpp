#include "tools/render/decimal.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tidewell_vsthost::tools {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The number of digits from `at` on.
std::size_t digits_at(std::string_view text, std::size_t at) noexcept {
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - at;
}

// Whether the whole text is a decimal number of the general format (see the header).
bool well_formed(std::string_view text) noexcept {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const std::size_t whole = digits_at(text, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digits_at(text, at + 1);
    at += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = digits_at(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

}  // namespace

std::optional<double> decimal_number(std::string_view text) {
  if (!well_formed(text)) return std::nullopt;
  // strtod reads what was checked above; the program never leaves the C locale, whose point is '.'.
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
  return value;
}

}  // namespace tidewell_vsthost::tools
