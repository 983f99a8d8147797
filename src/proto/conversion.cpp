/*
 * Encodes and decodes three payloads: an id with a double, an id with text, and a lone double.
 * Each writer has a reader that returns nothing when the size cannot match. Fields go through
 * memcpy in host byte order, since the bytes after a 4-byte id may be unaligned for a double.
 */
#include "proto/conversion.hpp"

#include <cstring>

namespace tidewell_vsthost::proto {

std::vector<std::uint8_t> text_request_bytes(std::uint32_t id, double value) {
  std::vector<std::uint8_t> out(12);
  std::memcpy(out.data(), &id, 4);
  std::memcpy(out.data() + 4, &value, 8);
  return out;
}

std::optional<TextRequest> text_request_of(std::span<const std::uint8_t> payload) noexcept {
  if (payload.size() != 12) return std::nullopt;
  TextRequest request;
  std::memcpy(&request.id, payload.data(), 4);
  std::memcpy(&request.value, payload.data() + 4, 8);
  return request;
}

std::vector<std::uint8_t> value_request_bytes(std::uint32_t id, std::string_view text) {
  std::vector<std::uint8_t> out(4 + text.size());
  std::memcpy(out.data(), &id, 4);
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(out.data() + 4, text.data(), text.size());
  return out;
}

std::optional<ValueRequest> value_request_of(std::span<const std::uint8_t> payload) noexcept {
  // The text has no length field: it is whatever follows the id, so 4 bytes mean empty text.
  if (payload.size() < 4) return std::nullopt;
  ValueRequest request;
  std::memcpy(&request.id, payload.data(), 4);
  request.text = std::string_view(reinterpret_cast<const char*>(payload.data() + 4), payload.size() - 4);
  return request;
}

std::vector<std::uint8_t> value_bytes(double value) {
  std::vector<std::uint8_t> out(8);
  std::memcpy(out.data(), &value, 8);
  return out;
}

std::optional<double> value_of(std::span<const std::uint8_t> payload) noexcept {
  if (payload.size() != 8) return std::nullopt;
  double value;
  std::memcpy(&value, payload.data(), 8);
  return value;
}

}  // namespace tidewell_vsthost::proto
