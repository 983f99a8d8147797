// Class id text and letter-case-blind comparison of ids.

#include "proto/class_id.hpp"

#include <cstddef>
#include <cstdint>

namespace tidewell_vsthost::proto {

namespace {

constexpr char DIGITS[] = "0123456789ABCDEF";

// Gives 0 to 15, or -1 for any other character, which callers must test before using the result.
constexpr int digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Unequal lengths end it here, so the loop can index b by a's length.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string cid_text(const vst3::Uid& cid) {
  std::string out;
  out.reserve(32);
  for (const std::uint8_t byte : cid.bytes) {
    // High half first: byte 0x3F becomes "3F".
    out.push_back(DIGITS[byte >> 4]);
    out.push_back(DIGITS[byte & 0x0F]);
  }
  return out;
}

// Only hex digits are read: a pair is never a sign followed by one digit.
std::optional<vst3::Uid> cid_of(std::string_view text) {
  // With exactly 32 characters, the last pair read below is 30 and 31.
  if (text.size() != 32) return std::nullopt;
  vst3::Uid cid;
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = digit_value(text[2 * i]);
    const int low = digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The pair "3f" gives 3 * 16 + 15 = 63, and two digits never exceed 255.
    cid.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return cid;
}

bool is_class_id(std::string_view text) noexcept {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if (digit_value(c) < 0) return false;
  }
  return true;
}

bool same_class(std::string_view a, std::string_view b) noexcept {
  // Checking a is enough: a b that differs only in letter case has the same 32 hex digits.
  return is_class_id(a) && equal_ignoring_ascii_case(a, b);
}

}  // namespace tidewell_vsthost::proto
