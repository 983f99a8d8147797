#pragma once
// Copying short ASCII texts into the fixed UTF-16 and 8-bit buffers of the interface, and back.

#include <cstddef>
#include <string>
#include <string_view>

#include "vst3/types.hpp"

namespace tidewell_gain {

// Copies text into an 8-bit buffer of `size` units, cut to fit, always NUL-terminated.
inline void copy_text(std::string_view text, vst3::char8* out, std::size_t size) noexcept {
  if (size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  for (std::size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = '\0';
}

// Copies ASCII text into a UTF-16 buffer of `size` units, cut to fit, always NUL-terminated.
inline void copy_text(std::string_view text, vst3::char16* out, std::size_t size) noexcept {
  if (size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<vst3::char16>(static_cast<unsigned char>(text[i]));
  out[n] = u'\0';
}

// Reads a NUL-terminated UTF-16 text of at most `size` units; units outside ASCII become '?'.
inline std::string ascii_of(const vst3::char16* text, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size && text[i] != u'\0'; ++i) {
    out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  }
  return out;
}

}  // namespace tidewell_gain
