// The block with parameter changes: plain copies of little-endian fields, as the other codecs.

#include "proto/changed_block.hpp"

#include <cstring>

namespace tidewell_vsthost::proto {
namespace {

constexpr std::size_t WORD = 4;

template <class T>
T at(const std::uint8_t* bytes) noexcept {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Layout: where the parts of a request or a reply lie: cookie, count and both channels of n samples
// (the head), then a count and that many records (the tail's records begin after the count).
struct Layout {
  std::uint32_t n = 0;
  std::size_t head = 0;
};

// The layout of `bytes` when its counts add up exactly with records of `record_size` bytes; the
// sizes are formed without overflow.
std::optional<Layout> layout_of(std::span<const std::uint8_t> bytes, std::size_t record_size) noexcept {
  if (bytes.size() < 3 * WORD) return std::nullopt;
  const auto n = at<std::uint32_t>(bytes.data() + WORD);
  if (n > (bytes.size() - 3 * WORD) / 8) return std::nullopt;
  const std::size_t head = 2 * WORD + 8 * std::size_t{n};
  const auto count = at<std::uint32_t>(bytes.data() + head);
  const std::size_t rest = bytes.size() - head - WORD;
  if (rest % record_size != 0 || rest / record_size != count) return std::nullopt;
  return Layout{n, head};
}

}  // namespace

Point ChangedBlock::point(std::size_t index) const noexcept {
  const std::uint8_t* p = points.data() + index * POINT_SIZE;
  return Point{at<std::uint32_t>(p), at<std::uint32_t>(p + 4), at<double>(p + 8)};
}

std::optional<ChangedBlock> changed_block_of(Payload& payload) noexcept {
  const std::span<std::uint8_t> bytes = payload.bytes();
  const auto layout = layout_of(bytes, POINT_SIZE);
  if (!layout) return std::nullopt;
  // Cookie and count take exactly two floats' places, so both channels start float-aligned.
  const std::span<float> floats = payload.floats();
  return ChangedBlock{at<std::uint32_t>(bytes.data()), floats.subspan(2, layout->n), floats.subspan(2 + layout->n, layout->n),
                      bytes.first(layout->head), bytes.subspan(layout->head + WORD)};
}

void write_changed_block(std::vector<std::uint8_t>& out, std::uint32_t cookie, std::span<const float> left,
                         std::span<const float> right, std::span<const Point> points) {
  const auto n = static_cast<std::uint32_t>(left.size());
  const auto count = static_cast<std::uint32_t>(points.size());
  out.resize(3 * WORD + left.size_bytes() + right.size_bytes() + points.size() * POINT_SIZE);
  std::uint8_t* to = out.data();
  const auto put = [&to](const void* from, std::size_t size) {
    if (size != 0) std::memcpy(to, from, size);
    to += size;
  };
  put(&cookie, WORD);
  put(&n, WORD);
  put(left.data(), left.size_bytes());
  put(right.data(), right.size_bytes());
  put(&count, WORD);
  for (const Point& point : points) {
    put(&point.id, 4);
    put(&point.offset, 4);
    put(&point.value, 8);
  }
}

std::size_t write_output_values(std::span<std::uint8_t> out, std::span<const OutputValue> values) noexcept {
  const auto count = static_cast<std::uint32_t>(values.size());
  std::uint8_t* to = out.data();
  std::memcpy(to, &count, WORD);
  to += WORD;
  for (const OutputValue& v : values) {
    std::memcpy(to, &v.id, 4);
    std::memcpy(to + 4, &v.value, 8);
    to += OUTPUT_VALUE_SIZE;
  }
  return static_cast<std::size_t>(to - out.data());
}

OutputValue ChangedReply::output(std::size_t index) const noexcept {
  const std::uint8_t* v = outputs.data() + index * OUTPUT_VALUE_SIZE;
  return OutputValue{at<std::uint32_t>(v), at<double>(v + 4)};
}

std::optional<ChangedReply> changed_reply_of(const Payload& payload) noexcept {
  const std::span<const std::uint8_t> bytes = payload.bytes();
  const auto layout = layout_of(bytes, OUTPUT_VALUE_SIZE);
  if (!layout) return std::nullopt;
  const std::span<const float> floats = payload.floats();
  return ChangedReply{at<std::uint32_t>(bytes.data()), floats.subspan(2, layout->n),
                      floats.subspan(2 + layout->n, layout->n), bytes.subspan(layout->head + WORD)};
}

}  // namespace tidewell_vsthost::proto
