#include "utf8/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace tidewell_vsthost::utf8 {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// Lead: what a lead byte says of its sequence: the length, and the range its second byte must fall
// in (later bytes are always 80..BF). A plain value.
struct Lead {
  std::size_t length;  // 0: the byte starts no sequence
  std::uint8_t low;
  std::uint8_t high;
};

constexpr Lead lead_of(std::uint8_t byte) noexcept {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};  // overlong below U+0800
  if (byte == 0xED) return {3, 0x80, 0x9F};  // surrogates U+D800..U+DFFF
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};  // overlong below U+10000
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};  // above U+10FFFF
  return {0, 0, 0};
}

// How many bytes from `at` belong to the sequence that starts there: its whole length when it is
// well-formed, else the length of its maximal subpart (at least 1). `whole` says which.
std::size_t sequence_at(std::string_view bytes, std::size_t at, bool& whole) noexcept {
  const Lead lead = lead_of(static_cast<std::uint8_t>(bytes[at]));
  if (lead.length == 0) {
    whole = false;
    return 1;
  }
  std::size_t taken = 1;
  while (taken < lead.length && at + taken < bytes.size()) {
    const auto next = static_cast<std::uint8_t>(bytes[at + taken]);
    const std::uint8_t low = taken == 1 ? lead.low : 0x80;
    const std::uint8_t high = taken == 1 ? lead.high : 0xBF;
    if (next < low || next > high) break;
    ++taken;
  }
  whole = taken == lead.length;
  return taken;
}

}  // namespace

bool well_formed(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    bool whole = false;
    i += sequence_at(text, i, whole);
    if (!whole) return false;
  }
  return true;
}

std::string repaired(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool whole = false;
    const std::size_t taken = sequence_at(bytes, i, whole);
    if (whole) {
      out.append(bytes.substr(i, taken));
    } else {
      out.append(REPLACEMENT);
    }
    i += taken;
  }
  return out;
}

}  // namespace tidewell_vsthost::utf8
