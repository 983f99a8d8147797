#include "proto/frame.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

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

// The floats that hold `size` bytes.
constexpr std::size_t float_count(std::size_t size) noexcept { return (size + sizeof(float) - 1) / sizeof(float); }

// Filling: a payload buffer sized once to its final length, then filled piece by piece with plain
// copies. Borrows the buffer from its caller for one encoding.
// (Growing a reserved vector by insert trips a false -Wstringop-overflow in GCC 12 at -O3.)
class Filling {
 public:
  Filling(std::vector<std::uint8_t>& out, std::size_t size) : out_(out) { out_.resize(size); }
  Filling& put(const void* from, std::size_t count) noexcept {
    if (count != 0) std::memcpy(out_.data() + at_, from, count);
    at_ += count;
    return *this;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t at_ = 0;
};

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

Payload::Payload(std::size_t size) : size_(size), capacity_(float_count(size)) {
  // Zero-filled, so no byte of it is ever indeterminate, the padding after the last byte included.
  if (size_ != 0) storage_ = std::make_unique<float[]>(capacity_);
}

void Payload::resize(std::size_t size) {
  const std::size_t floats = float_count(size);
  if (floats > capacity_) {
    storage_ = std::make_unique<float[]>(floats);
    capacity_ = floats;
  } else if (size % sizeof(float) != 0) {
    storage_[floats - 1] = 0.0f;  // the padding; the reader overwrites the bytes before it
  }
  size_ = size;
}

void Payload::release() noexcept {
  storage_.reset();
  size_ = 0;
  capacity_ = 0;
}

std::span<std::uint8_t> Payload::bytes() noexcept {
  return {reinterpret_cast<std::uint8_t*>(storage_.get()), size_};
}

std::span<const std::uint8_t> Payload::bytes() const noexcept {
  return {reinterpret_cast<const std::uint8_t*>(storage_.get()), size_};
}

std::span<float> Payload::floats() noexcept {
  return {storage_.get(), float_count(size_)};
}

std::span<const float> Payload::floats() const noexcept {
  return {storage_.get(), float_count(size_)};
}

std::optional<Block> block_of(Payload& payload) noexcept {
  const std::size_t size = payload.size();
  if (size < COOKIE_SIZE || size % 8 != 4) return std::nullopt;
  const std::size_t n = (size - COOKIE_SIZE) / 8;
  // The cookie takes exactly the first float's place, so both channels start float-aligned.
  static_assert(COOKIE_SIZE == sizeof(float));
  const std::span<float> floats = payload.floats();
  return Block{u32_at(payload.bytes().data()), floats.subspan(1, n), floats.subspan(1 + n, n)};
}

void write_block(std::vector<std::uint8_t>& out, std::uint32_t cookie, std::span<const float> left,
                 std::span<const float> right) {
  Filling(out, COOKIE_SIZE + left.size_bytes() + right.size_bytes())
      .put(&cookie, sizeof cookie)
      .put(left.data(), left.size_bytes())
      .put(right.data(), right.size_bytes());
}

std::vector<std::uint8_t> block_bytes(std::uint32_t cookie, std::span<const float> left,
                                      std::span<const float> right) {
  std::vector<std::uint8_t> out;
  write_block(out, cookie, left, right);
  return out;
}

std::vector<std::uint8_t> state_bytes(std::span<const std::uint8_t> component,
                                      std::span<const std::uint8_t> controller) {
  // Only the low 32 bits fit the field. A component of 4 GiB or more makes the payload itself too
  // long for a frame's length, so such a payload is refused by the frame writer, never sent garbled.
  const auto component_length = static_cast<std::uint32_t>(component.size());
  std::vector<std::uint8_t> out;
  Filling(out, LENGTH_SIZE + component.size() + controller.size())
      .put(&component_length, sizeof component_length)
      .put(component.data(), component.size())
      .put(controller.data(), controller.size());
  return out;
}

std::vector<std::uint8_t> ready_bytes(std::uint32_t latency, std::string_view name) {
  std::vector<std::uint8_t> out;
  Filling(out, LENGTH_SIZE + name.size()).put(&latency, sizeof latency).put(name.data(), name.size());
  return out;
}

std::optional<StateParts> state_of(std::span<const std::uint8_t> payload) noexcept {
  if (payload.size() < LENGTH_SIZE) return std::nullopt;
  const std::size_t m = u32_at(payload.data());
  const std::size_t rest = payload.size() - LENGTH_SIZE;
  if (m > rest) return std::nullopt;
  return StateParts{payload.subspan(LENGTH_SIZE, m), payload.subspan(LENGTH_SIZE + m)};
}

std::optional<ReadyParts> ready_of(std::span<const std::uint8_t> payload) noexcept {
  if (payload.size() < LENGTH_SIZE) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(payload.data() + LENGTH_SIZE);
  return ReadyParts{u32_at(payload.data()), std::string_view(name, payload.size() - LENGTH_SIZE)};
}

}  // namespace tidewell_vsthost::proto
