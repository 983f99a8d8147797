#pragma once
// The parent/child frame format and its payload codecs: the 5-byte header, the block payload, the
// state payload and the ready payload, and the payload storage blocks are decoded in. Every result is
// owned by the caller.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "proto/limits.hpp"
#include "proto/tags.hpp"

namespace tidewell_vsthost::proto {

inline constexpr std::size_t HEADER_SIZE = 5;

// Header: the decoded 5-byte frame header (tag, payload length).
// A plain value; nothing owned.
struct Header {
  std::uint8_t tag = 0;
  std::uint32_t length = 0;

  friend bool operator==(const Header&, const Header&) = default;
};

// Any thread (pure). The header bytes: tag, then the length as little-endian u32.
std::array<std::uint8_t, HEADER_SIZE> header_bytes(std::uint8_t tag, std::uint32_t length) noexcept;

// Any thread (pure). Reads a header from its 5 bytes.
Header header_of(std::span<const std::uint8_t, HEADER_SIZE> bytes) noexcept;

// Any thread (pure). The length field for a payload of `size` bytes, or nothing when it does not fit the u32 field
// (such a frame must not be written at all).
std::optional<std::uint32_t> frame_length(std::size_t size) noexcept;

// Payload: the bytes of one request payload, kept in float storage so that a block's samples can be
// used where they lie (aligned, and floats in their own right). Owns the storage; the serve loop
// keeps one and reuses it from request to request.
class Payload {
 public:
  // `size` zero bytes (and zero padding up to the next whole float), for the reader to fill.
  explicit Payload(std::size_t size);

  // Makes it `size` bytes for the reader to fill, in the storage it has when that is large enough (no
  // allocation), else in new zero-filled storage. The bytes up to `size` are whatever they were; the
  // padding up to the next whole float is zero.
  void resize(std::size_t size);
  // The bytes the storage holds, and letting go of it (the payload is then empty).
  std::size_t capacity() const noexcept { return capacity_ * sizeof(float); }
  void release() noexcept;

  std::span<std::uint8_t> bytes() noexcept;
  std::span<const std::uint8_t> bytes() const noexcept;
  std::size_t size() const noexcept { return size_; }
  // The same storage as floats: ceil(size / 4) of them, the first at byte 0.
  std::span<float> floats() noexcept;
  std::span<const float> floats() const noexcept;

 private:
  std::unique_ptr<float[]> storage_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // in floats
};

// Block: one decoded block payload, the cookie and n samples per channel.
// Owns nothing: the two channels are views into the Payload it was decoded from, valid as long as it.
struct Block {
  std::uint32_t cookie = 0;
  std::span<float> left;
  std::span<float> right;
};

// Any thread (pure). Decodes a block payload; nothing unless its length is 4 + 8n. The channels are the
// payload's own samples, so changing them changes the payload, which then is the encoded block with that
// cookie. Copies nothing, allocates nothing: the serving thread decodes every block with it.
std::optional<Block> block_of(Payload& payload) noexcept;

// Any thread (pure). Encodes a block payload: cookie, every left sample, every right sample. One
// allocation of exactly the payload size. (The serve loop needs none: a block processed in place is its reply.)
std::vector<std::uint8_t> block_bytes(std::uint32_t cookie, std::span<const float> left,
                                      std::span<const float> right);

// Any thread (pure). The same payload written into `out`, which is resized to it: a sender that keeps
// one buffer allocates only while its blocks grow.
void write_block(std::vector<std::uint8_t>& out, std::uint32_t cookie, std::span<const float> left,
                 std::span<const float> right);

// Any thread (pure). Encodes a state payload: the component length (its low 32 bits), the component
// bytes, the controller bytes. One allocation of exactly the payload size (the serving thread's state reply).
std::vector<std::uint8_t> state_bytes(std::span<const std::uint8_t> component,
                                      std::span<const std::uint8_t> controller);

// Any thread (pure). Encodes a ready payload: the latency, then the name's bytes. One allocation of
// exactly the payload size (the main thread's ready frame at start-up).
std::vector<std::uint8_t> ready_bytes(std::uint32_t latency, std::string_view name);

// StateParts: the two parts of a state payload, as views into the payload they were split from.
// Owns nothing; valid only as long as that payload.
struct StateParts {
  std::span<const std::uint8_t> component;
  std::span<const std::uint8_t> controller;
};

// Any thread (pure). Splits a state payload; nothing when it is shorter than 4 bytes or than
// 4 + component length. Copies nothing, allocates nothing (the serving thread's set-state requests).
std::optional<StateParts> state_of(std::span<const std::uint8_t> payload) noexcept;

// ReadyParts: a ready payload taken apart: the latency and the name's bytes, a view into the payload
// it was read from. Owns nothing; valid only as long as that payload.
struct ReadyParts {
  std::uint32_t latency = 0;
  std::string_view name;
};

// Reads a ready payload (the parent's side of ready_bytes); nothing when it is shorter than the
// latency field. Any thread (pure); copies nothing.
std::optional<ReadyParts> ready_of(std::span<const std::uint8_t> payload) noexcept;

}  // namespace tidewell_vsthost::proto
