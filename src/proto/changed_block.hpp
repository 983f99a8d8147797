#pragma once
// The block with parameter changes (an extension): the request carries the parent's points after the
// samples, the reply the last value of each output parameter the plug-in reported after them. Both
// begin as the specified block does, with the sample count added, so the samples lie where a plain
// block's do and a block is processed in place. All fields little-endian.
//
//   request: u32 cookie, u32 n, n f32 left, n f32 right, u32 count, count x (u32 id, u32 offset, f64 value)
//   reply:   u32 cookie, u32 n, n f32 left, n f32 right, u32 count, count x (u32 id, f64 value)
//
// A point's offset is a sample index within the block; its value is normalized (0..1).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proto/frame.hpp"
#include "proto/point.hpp"

namespace tidewell_vsthost::proto {

inline constexpr std::size_t POINT_SIZE = 16;
inline constexpr std::size_t OUTPUT_VALUE_SIZE = 12;

// ChangedBlock: one decoded request. The channels are the payload's own samples (as Block's are); the
// points are read from the payload one by one. Owns nothing; valid as long as the payload.
struct ChangedBlock {
  std::uint32_t cookie = 0;
  std::span<float> left;
  std::span<float> right;
  // Cookie, count and both channels: the bytes the reply begins with, once processed in place.
  std::span<const std::uint8_t> head;
  std::span<const std::uint8_t> points;  // count x POINT_SIZE bytes

  std::size_t point_count() const noexcept { return points.size() / POINT_SIZE; }
  Point point(std::size_t index) const noexcept;
};

// Any thread (pure). Nothing unless the payload is exactly what its counts say. Allocates nothing.
std::optional<ChangedBlock> changed_block_of(Payload& payload) noexcept;

// Any thread (pure). Encodes a request into `out`, which keeps its storage from call to call.
void write_changed_block(std::vector<std::uint8_t>& out, std::uint32_t cookie, std::span<const float> left,
                         std::span<const float> right, std::span<const Point> points);

// Any thread (pure). Encodes a reply's tail (count and values) into `out`, which must hold
// 4 + values.size() x OUTPUT_VALUE_SIZE bytes; returns the bytes written.
std::size_t write_output_values(std::span<std::uint8_t> out, std::span<const OutputValue> values) noexcept;

// ChangedReply: one decoded reply. The channels are views into the payload (float-aligned, as the
// request's); the output values are read one by one. Owns nothing; valid as long as the payload.
struct ChangedReply {
  std::uint32_t cookie = 0;
  std::span<const float> left;
  std::span<const float> right;
  std::span<const std::uint8_t> outputs;  // count x OUTPUT_VALUE_SIZE bytes

  std::size_t output_count() const noexcept { return outputs.size() / OUTPUT_VALUE_SIZE; }
  OutputValue output(std::size_t index) const noexcept;
};

// Any thread (pure). Nothing unless the payload is exactly what its counts say. Allocates nothing.
std::optional<ChangedReply> changed_reply_of(const Payload& payload) noexcept;

}  // namespace tidewell_vsthost::proto
