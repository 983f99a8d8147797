// Class id text, the factory's char fields as UTF-8, and letter-case-blind comparison of ids.

#include "helper/module/class_id.hpp"

#include <cstdint>
#include <cstring>

#include "utf8.hpp"

namespace tidewell_vsthost::helper::module {

namespace {

constexpr char DIGITS[] = "0123456789ABCDEF";

// The -1 for a non-hex character lies below every digit value, so cid_of can reject a pair with a
// plain sign test.
constexpr int digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  // Bytes outside A-Z pass through unchanged, so multi-byte UTF-8 sequences have to match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string field_text(const char* field, std::size_t size) {
  // The search is bounded by size because a completely filled field holds no zero byte; an
  // unbounded string read would run past it.
  const void* zero = std::memchr(field, 0, size);
  const std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size;
  return utf8::repaired(std::string_view(field, length));
}

std::string cid_text(const vst3::Uid& cid) {
  std::string out;
  out.reserve(32);
  for (const std::uint8_t byte : cid.bytes) {
    // High half first, so the byte 0x3F becomes "3F" and cid_of reads the same value back.
    out.push_back(DIGITS[byte >> 4]);
    out.push_back(DIGITS[byte & 0x0F]);
  }
  return out;
}

// Only hex digits are read: a pair is never a sign followed by one digit.
std::optional<vst3::Uid> cid_of(std::string_view text) {
  // This check keeps the index 2 * i + 1, at most 31, inside the text.
  if (text.size() != 32) return std::nullopt;
  vst3::Uid cid;
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = digit_value(text[2 * i]);
    const int low = digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "a7" this is 10 * 16 + 7 = 167; the largest pair, "FF", gives 255 and still fits a byte.
    cid.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return cid;
}

}  // namespace tidewell_vsthost::helper::module
