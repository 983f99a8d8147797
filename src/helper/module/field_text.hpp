#pragma once
// The factory's fixed-size text fields as UTF-8. Pure function, any thread.

#include <cstddef>
#include <string>

namespace tidewell_vsthost::helper::module {

// The bytes of a fixed-size char field up to its first zero byte, as UTF-8 (invalid sequences become U+FFFD).
std::string field_text(const char* field, std::size_t size);

}  // namespace tidewell_vsthost::helper::module
