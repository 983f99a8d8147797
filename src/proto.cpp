#include "proto.hpp"

#include <bit>
#include <cstring>
#include <limits>

namespace tidewell_vsthost::proto {

// The wire is little-endian IEEE 754; on such a host a field is its in-memory bytes, so every
// codec below is a plain bulk copy.
static_assert(std::endian::native == std::endian::little, "the codecs copy little-endian fields as they lie");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "samples are IEEE 754 single precision");

namespace {

constexpr std::size_t COOKIE_SIZE = 4;
constexpr std::size_t LENGTH_SIZE = 4;

std::uint32_t u32_at(const std::uint8_t* bytes) noexcept {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// memcpy must not be given a null pointer, even for zero bytes; empty spans may carry one.
void copy_bytes(void* to, const void* from, std::size_t count) noexcept {
  if (count != 0) std::memcpy(to, from, count);
}

void append(std::vector<std::uint8_t>& out, const void* from, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(from);
  if (count != 0) out.insert(out.end(), bytes, bytes + count);
}

}  // namespace

std::array<std::uint8_t, HEADER_SIZE> header_bytes(std::uint8_t tag, std::uint32_t length) noexcept {
  std::array<std::uint8_t, HEADER_SIZE> out{};
  out[0] = tag;
  std::memcpy(out.data() + 1, &length, sizeof length);
  return out;
}

Header header_of(std::span<const std::uint8_t, HEADER_SIZE> bytes) noexcept {
  return Header{bytes[0], u32_at(bytes.data() + 1)};
}

std::optional<std::uint32_t> frame_length(std::size_t size) noexcept {
  if (size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

std::optional<Block> block_of(std::span<const std::uint8_t> payload) {
  if (payload.size() < COOKIE_SIZE || payload.size() % 8 != 4) return std::nullopt;
  const std::size_t n = (payload.size() - COOKIE_SIZE) / 8;
  const std::uint8_t* samples = payload.data() + COOKIE_SIZE;
  // The lists are zero-filled once by the vector and then overwritten in bulk; a float cannot be
  // read out of the (unaligned) payload in place.
  Block block{u32_at(payload.data()), std::vector<float>(n), std::vector<float>(n)};
  copy_bytes(block.left.data(), samples, n * sizeof(float));
  copy_bytes(block.right.data(), samples + n * sizeof(float), n * sizeof(float));
  return block;
}

std::vector<std::uint8_t> block_bytes(std::uint32_t cookie, std::span<const float> left,
                                      std::span<const float> right) {
  std::vector<std::uint8_t> out;
  out.reserve(COOKIE_SIZE + left.size_bytes() + right.size_bytes());
  append(out, &cookie, sizeof cookie);
  append(out, left.data(), left.size_bytes());
  append(out, right.data(), right.size_bytes());
  return out;
}

std::vector<std::uint8_t> state_bytes(std::span<const std::uint8_t> component,
                                      std::span<const std::uint8_t> controller) {
  // Only the low 32 bits fit the field. A component of 4 GiB or more makes the payload itself too
  // long for a frame's length, so such a payload is refused by the frame writer, never sent garbled.
  const auto component_length = static_cast<std::uint32_t>(component.size());
  std::vector<std::uint8_t> out;
  out.reserve(LENGTH_SIZE + component.size() + controller.size());
  append(out, &component_length, sizeof component_length);
  append(out, component.data(), component.size());
  append(out, controller.data(), controller.size());
  return out;
}

std::optional<StateParts> state_of(std::span<const std::uint8_t> payload) noexcept {
  if (payload.size() < LENGTH_SIZE) return std::nullopt;
  const std::size_t m = u32_at(payload.data());
  const std::size_t rest = payload.size() - LENGTH_SIZE;
  if (m > rest) return std::nullopt;
  return StateParts{payload.subspan(LENGTH_SIZE, m), payload.subspan(LENGTH_SIZE + m)};
}

}  // namespace tidewell_vsthost::proto
