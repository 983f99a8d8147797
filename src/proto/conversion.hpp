#pragma once
// The payloads of the value/text conversions (extensions), all fields little-endian:
//
//   text of a value: request u32 id, f64 value (normalized)   reply `text`:  the UTF-8 text
//   value of a text: request u32 id, then the UTF-8 text      reply `value`: f64 value (normalized)
//
// Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tidewell_vsthost::proto {

// TextRequest / ValueRequest: one decoded request; the text is a view into the payload.
struct TextRequest {
  std::uint32_t id = 0;
  double value = 0;
};
struct ValueRequest {
  std::uint32_t id = 0;
  std::string_view text;
};

std::vector<std::uint8_t> text_request_bytes(std::uint32_t id, double value);
std::optional<TextRequest> text_request_of(std::span<const std::uint8_t> payload) noexcept;

std::vector<std::uint8_t> value_request_bytes(std::uint32_t id, std::string_view text);
std::optional<ValueRequest> value_request_of(std::span<const std::uint8_t> payload) noexcept;

std::vector<std::uint8_t> value_bytes(double value);
std::optional<double> value_of(std::span<const std::uint8_t> payload) noexcept;

}  // namespace tidewell_vsthost::proto
