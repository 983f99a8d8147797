// The factory's char fields as UTF-8.

#include "helper/module/field_text.hpp"

#include <cstring>
#include <string_view>

#include "utf8/utf8.hpp"

namespace tidewell_vsthost::helper::module {

std::string field_text(const char* field, std::size_t size) {
  // Looks at no more than size bytes, so a field without a zero byte is taken whole and nothing
  // beyond it is read.
  const void* zero = std::memchr(field, 0, size);
  const std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size;
  return utf8::repaired(std::string_view(field, length));
}

}  // namespace tidewell_vsthost::helper::module
