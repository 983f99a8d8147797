// Class id text and the repair of the factory's char fields into valid UTF-8.

#include "helper/module/class_id.hpp"

#include <cstdint>
#include <cstring>

namespace tidewell_vsthost::helper::module {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The range the second byte of a sequence must fall in, given its lead byte; the later bytes are
// always 80..BF. This is the table of well-formed UTF-8 byte sequences (no overlongs, no surrogates,
// nothing above U+10FFFF).
struct Lead {
  int length;  // 0: the byte starts no sequence
  std::uint8_t low;
  std::uint8_t high;
};

constexpr Lead lead_of(std::uint8_t byte) noexcept {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Converts bytes to UTF-8, putting one U+FFFD in place of each maximal subpart of an ill-formed
// sequence: the longest prefix of a well-formed sequence, or else the one offending byte.
std::string repaired(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const Lead lead = lead_of(byte);
    if (lead.length == 1) {
      out.push_back(bytes[i]);
      ++i;
      continue;
    }
    if (lead.length == 0) {
      out.append(REPLACEMENT);
      ++i;
      continue;
    }
    std::size_t taken = 1;
    while (taken < static_cast<std::size_t>(lead.length) && i + taken < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[i + taken]);
      const std::uint8_t low = taken == 1 ? lead.low : 0x80;
      const std::uint8_t high = taken == 1 ? lead.high : 0xBF;
      if (next < low || next > high) break;
      ++taken;
    }
    if (taken == static_cast<std::size_t>(lead.length)) {
      out.append(bytes.substr(i, taken));
    } else {
      out.append(REPLACEMENT);
    }
    i += taken;
  }
  return out;
}

constexpr char DIGITS[] = "0123456789ABCDEF";

constexpr int digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string text(const char* field, std::size_t size) {
  const void* zero = std::memchr(field, 0, size);
  const std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size;
  return repaired(std::string_view(field, length));
}

std::string hex(const vst3::Uid& cid) {
  std::string out;
  out.reserve(32);
  for (const std::uint8_t byte : cid.bytes) {
    out.push_back(DIGITS[byte >> 4]);
    out.push_back(DIGITS[byte & 0x0F]);
  }
  return out;
}

// Only hex digits are read: a pair is never a sign followed by one digit.
std::optional<vst3::Uid> cid_of(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  vst3::Uid cid;
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = digit_value(text[2 * i]);
    const int low = digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    cid.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return cid;
}

}  // namespace tidewell_vsthost::helper::module
