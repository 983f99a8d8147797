#pragma once
// Class ids as text, as `scan` writes them and `run` reads them: 32 hexadecimal digits, the 16 bytes
// in order. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>

#include "vst3/types.hpp"

namespace tidewell_vsthost::proto {

// 32 upper-case hex digits, the 16 bytes in order.
std::string cid_text(const vst3::Uid& cid);

// The 16 bytes of a 32-hex-digit text (either letter case), or nothing.
std::optional<vst3::Uid> cid_of(std::string_view text);

// Whether the text is a class id (32 hex digits, either letter case).
bool is_class_id(std::string_view text) noexcept;

// Whether both texts are class ids of the same class (they may differ in letter case).
bool same_class(std::string_view a, std::string_view b) noexcept;

// Equal after mapping A-Z onto a-z, and nothing else (no other folding).
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept;

}  // namespace tidewell_vsthost::proto
