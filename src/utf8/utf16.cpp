/*
 * Converts between UTF-16 units and UTF-8 bytes one code point at a time. Going to UTF-8,
 * surrogate pairs are joined before the bytes are written; going to UTF-16, the input is first
 * checked and if necessary repaired, so the decoding loop can run without tests of its own.
 * Ill-formed text is replaced, not reported.
 */
#include "utf8/utf16.hpp"

#include "utf8/utf8.hpp"

namespace tidewell_vsthost::utf8 {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Checks nothing itself: the caller must pass no surrogate and nothing above U+10FFFF.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string from_utf16(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size() && units[i] != u'\0'; ++i) {
    const char16_t unit = units[i];
    if (high(unit) && i + 1 < units.size() && low(units[i + 1])) {
      // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
    } else if (high(unit) || low(unit)) {
      append(out, REPLACEMENT);
    } else {
      append(out, unit);
    }
  }
  return out;
}

std::optional<std::u16string> to_utf16(std::string_view text, std::size_t most) {
  const std::string checked = well_formed(text) ? std::string(text) : repaired(text);
  std::u16string out;
  for (std::size_t i = 0; i < checked.size();) {
    const auto lead = static_cast<unsigned char>(checked[i]);
    // Relies on `checked`: a stray continuation byte would count as a two-byte lead, and a cut-off
    // sequence would be read past its end.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(checked[i + k]) & 0x3F);
    i += length;
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    // Tested after a whole character, so a pair that crosses the limit is refused, never split;
    // exactly `most` units still pass.
    if (out.size() > most) return std::nullopt;
  }
  return out;
}

}  // namespace tidewell_vsthost::utf8
