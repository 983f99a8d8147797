#pragma once
// Class ids as text and the factory's fixed-size text fields as UTF-8. Pure functions, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vst3/types.hpp"

namespace tidewell_vsthost::helper::module {

// The bytes of a fixed-size char field up to its first zero byte, as UTF-8 (invalid sequences become U+FFFD).
std::string field_text(const char* field, std::size_t size);

// 32 upper-case hex digits, the 16 bytes in order.
std::string cid_text(const vst3::Uid& cid);

// Equal after mapping A-Z onto a-z, and nothing else (no other folding).
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

// The 16 bytes of a 32-hex-digit text (either letter case), or nothing.
std::optional<vst3::Uid> cid_of(std::string_view text);

}  // namespace tidewell_vsthost::helper::module
