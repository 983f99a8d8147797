// The frame header and the block and state payload codecs.

#include "proto/frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace proto = tidewell_vsthost::proto;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_f32(Bytes& out, float value) { put_u32(out, std::bit_cast<std::uint32_t>(value)); }

Bytes counting_bytes(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(0xA0 + i);
  return out;
}

std::vector<std::uint32_t> bits_of(std::span<const float> values) {
  std::vector<std::uint32_t> out;
  for (float v : values) out.push_back(std::bit_cast<std::uint32_t>(v));
  return out;
}

// The bytes as the serve loop holds a request payload.
proto::Payload payload_of(const Bytes& bytes) {
  proto::Payload payload(bytes.size());
  std::copy(bytes.begin(), bytes.end(), payload.bytes().begin());
  return payload;
}

}  // namespace

TEST(Header, EncodesTagAndLittleEndianLength) {
  EXPECT_EQ(proto::header_bytes(proto::request::BLOCK, 12), (std::array<std::uint8_t, 5>{0x01, 0x0C, 0, 0, 0}));
  EXPECT_EQ(proto::header_bytes(proto::reply::CHANGE_NOTICE, 0x04030201),
            (std::array<std::uint8_t, 5>{0x09, 0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(proto::header_bytes(proto::reply::ERROR, proto::MAX_FRAME),
            (std::array<std::uint8_t, 5>{0x07, 0x00, 0x00, 0x00, 0x04}));
}

TEST(Header, DecodesWhatItEncodes) {
  const std::array<std::uint8_t, 5> block_header{0x01, 0x0C, 0x00, 0x00, 0x00};
  EXPECT_EQ(proto::header_of(block_header), (proto::Header{proto::request::BLOCK, 12}));

  const std::array<std::uint8_t, 5> largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(proto::header_of(largest), (proto::Header{0xFF, 0xFFFFFFFF}));

  for (std::uint32_t length : {0u, 1u, 256u, proto::MAX_FRAME, proto::MAX_FRAME + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(proto::header_of(proto::header_bytes(proto::request::SET_STATE, length)),
              (proto::Header{proto::request::SET_STATE, length}));
  }
}

TEST(Header, FrameLengthRefusesWhatTheFieldCannotHold) {
  EXPECT_EQ(proto::frame_length(0), std::optional<std::uint32_t>(0));
  EXPECT_EQ(proto::frame_length(0xFFFFFFFFu), std::optional<std::uint32_t>(0xFFFFFFFFu));
  EXPECT_EQ(proto::frame_length(std::size_t{0x100000000}), std::nullopt);
}

TEST(Tags, HaveTheirWireValues) {
  EXPECT_EQ((std::vector<int>{proto::request::BLOCK, proto::request::SET_STATE, proto::request::STATE,
                              proto::request::OPEN_EDITOR, proto::request::HIDE_EDITOR}),
            (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ((std::vector<int>{proto::reply::BLOCK, proto::reply::STATE, proto::reply::READY, proto::reply::ERROR,
                              proto::reply::DONE, proto::reply::CHANGE_NOTICE}),
            (std::vector<int>{1, 3, 6, 7, 8, 9}));
  EXPECT_EQ(proto::MAX_FRAME, 67108864u);
}

TEST(BlockOf, AcceptsExactlyTheLengthsFourPlusEightN) {
  struct Case {
    std::size_t length;
    bool valid;
    std::size_t samples;
  };
  const Case cases[] = {
      {0, false, 0}, {3, false, 0}, {4, true, 0},  {5, false, 0},  {8, false, 0},
      {12, true, 1}, {13, false, 0}, {16, false, 0}, {20, true, 2}, {28, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    proto::Payload payload = payload_of(counting_bytes(c.length));
    const auto block = proto::block_of(payload);
    ASSERT_EQ(block.has_value(), c.valid);
    if (!block) continue;
    EXPECT_EQ(block->cookie, 0xA3A2A1A0u);
    EXPECT_EQ(block->left.size(), c.samples);
    EXPECT_EQ(block->right.size(), c.samples);
  }
}

TEST(BlockOf, SplitsCookieLeftAndRightBitForBit) {
  const float nan_payload = std::bit_cast<float>(std::uint32_t{0x7FA00001});  // signalling NaN with payload
  const float negative_nan = std::bit_cast<float>(std::uint32_t{0xFFC12345});
  const std::vector<float> left{1.5f, std::numeric_limits<float>::infinity(), nan_payload, -0.0f};
  const std::vector<float> right{-std::numeric_limits<float>::infinity(), negative_nan,
                                 std::numeric_limits<float>::denorm_min(), 0.25f};
  Bytes payload;
  put_u32(payload, 0xFFFFFFFF);
  for (float v : left) put_f32(payload, v);
  for (float v : right) put_f32(payload, v);

  proto::Payload held = payload_of(payload);
  const auto block = proto::block_of(held);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->cookie, 0xFFFFFFFFu);
  EXPECT_EQ(bits_of(block->left), bits_of(left));
  EXPECT_EQ(bits_of(block->right), bits_of(right));

  EXPECT_EQ(proto::block_bytes(block->cookie, block->left, block->right), payload);
}

TEST(BlockOf, ChannelsAreThePayloadsOwnSamplesSoTheChangedPayloadIsTheEncodedBlock) {
  proto::Payload held = payload_of(proto::block_bytes(0x0A0B0C0D, std::vector<float>{1.0f, 2.0f, 3.0f},
                                                      std::vector<float>{4.0f, 5.0f, 6.0f}));
  const auto block = proto::block_of(held);
  ASSERT_TRUE(block.has_value());
  block->left[0] = -1.0f;
  block->right[2] = -6.0f;
  EXPECT_EQ(Bytes(held.bytes().begin(), held.bytes().end()),
            proto::block_bytes(0x0A0B0C0D, std::vector<float>{-1.0f, 2.0f, 3.0f},
                               std::vector<float>{4.0f, 5.0f, -6.0f}));
  // The channels lie side by side after the cookie and never overlap.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(block->left.data()), held.bytes().data() + 4);
  EXPECT_EQ(block->right.data(), block->left.data() + 3);
}

TEST(Payload, HoldsExactlyItsLengthZeroFilledInFloatStorage) {
  for (std::size_t size : {0u, 1u, 4u, 7u, 4100u}) {
    SCOPED_TRACE(size);
    proto::Payload payload(size);
    EXPECT_EQ(payload.size(), size);
    EXPECT_EQ(payload.bytes().size(), size);
    EXPECT_EQ(payload.floats().size(), (size + 3) / 4);
    EXPECT_TRUE(std::all_of(payload.floats().begin(), payload.floats().end(),
                            [](float f) { return std::bit_cast<std::uint32_t>(f) == 0; }));
    if (size == 0) continue;
    EXPECT_EQ(static_cast<const void*>(payload.floats().data()), static_cast<const void*>(payload.bytes().data()));
  }
}

TEST(Payload, ResizeReusesLargeEnoughStorageWithZeroPaddingAndGrowsZeroFilled) {
  proto::Payload payload(0);
  payload.resize(12);
  std::fill(payload.bytes().begin(), payload.bytes().end(), std::uint8_t{0xFF});
  const void* storage = payload.bytes().data();
  // Smaller: the same storage, the padding after an odd length zero, whole floats before it as they were.
  payload.resize(6);
  EXPECT_EQ(static_cast<const void*>(payload.bytes().data()), storage);
  EXPECT_EQ(payload.bytes().size(), 6u);
  EXPECT_EQ(payload.floats().size(), 2u);
  EXPECT_EQ(payload.bytes()[3], 0xFF);
  const auto* padded = reinterpret_cast<const std::uint8_t*>(payload.floats().data());
  EXPECT_EQ(padded[6], 0u);
  EXPECT_EQ(padded[7], 0u);
  EXPECT_EQ(payload.capacity(), 12u);
  // Larger: new storage, all zero.
  payload.resize(4100);
  EXPECT_EQ(payload.capacity(), 4100u);
  EXPECT_TRUE(std::all_of(payload.floats().begin(), payload.floats().end(),
                          [](float f) { return std::bit_cast<std::uint32_t>(f) == 0; }));
  payload.release();
  EXPECT_EQ(payload.size(), 0u);
  EXPECT_EQ(payload.capacity(), 0u);
}

TEST(BlockBytes, IsCookieThenLeftThenRight) {
  struct Case {
    std::uint32_t cookie;
    std::vector<float> left, right;
  };
  const Case cases[] = {
      {0, {}, {}},
      {0xFFFFFFFF, {}, {}},
      {0x01020304, {1.0f}, {-2.0f}},
      {7, {std::numeric_limits<float>::quiet_NaN(), 3.0f}, {std::numeric_limits<float>::infinity(), -0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cookie);
    Bytes expected;
    put_u32(expected, c.cookie);
    for (float v : c.left) put_f32(expected, v);
    for (float v : c.right) put_f32(expected, v);
    const Bytes encoded = proto::block_bytes(c.cookie, c.left, c.right);
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(encoded.capacity(), encoded.size()) << "allocated more than the payload";
  }
}

TEST(StateOf, SplitsByComponentLength) {
  struct Case {
    std::size_t length;
    std::uint32_t m;
    bool valid;
    std::size_t component, controller;
  };
  const Case cases[] = {
      {3, 0, false, 0, 0},
      {4, 0, true, 0, 0},
      {4, 1, false, 0, 0},
      {12, 10, false, 0, 0},
      {12, 8, true, 8, 0},
      {12, 0, true, 0, 8},
      {12, 5, true, 5, 3},
      {12, 0xFFFFFFFF, false, 0, 0},  // 4 + m would wrap a 32-bit sum
      {12, 0xFFFFFFFC, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << ", m " << c.m);
    Bytes payload;
    put_u32(payload, c.m);
    payload.resize(c.length);
    for (std::size_t i = 4; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);

    const auto parts = proto::state_of(payload);
    ASSERT_EQ(parts.has_value(), c.valid);
    if (!parts) continue;
    EXPECT_EQ(Bytes(parts->component.begin(), parts->component.end()),
              Bytes(payload.begin() + 4, payload.begin() + 4 + static_cast<std::ptrdiff_t>(c.component)));
    EXPECT_EQ(Bytes(parts->controller.begin(), parts->controller.end()),
              Bytes(payload.end() - static_cast<std::ptrdiff_t>(c.controller), payload.end()));
  }
}

TEST(StateBytes, IsLengthThenComponentThenController) {
  struct Case {
    Bytes component, controller;
  };
  const Case cases[] = {
      {{}, {}},
      {{1, 2, 3}, {}},
      {{}, {9, 8}},
      {counting_bytes(300), {0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component.size());
    Bytes expected;
    put_u32(expected, static_cast<std::uint32_t>(c.component.size()));
    expected.insert(expected.end(), c.component.begin(), c.component.end());
    expected.insert(expected.end(), c.controller.begin(), c.controller.end());

    const Bytes encoded = proto::state_bytes(c.component, c.controller);
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(encoded.capacity(), encoded.size()) << "allocated more than the payload";

    const auto parts = proto::state_of(encoded);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(Bytes(parts->component.begin(), parts->component.end()), c.component);
    EXPECT_EQ(Bytes(parts->controller.begin(), parts->controller.end()), c.controller);
  }
}

TEST(ReadyBytes, IsLittleEndianLatencyThenTheName) {
  const Bytes unnamed = proto::ready_bytes(0, "VST plugin");
  EXPECT_EQ(unnamed, (Bytes{0, 0, 0, 0, 'V', 'S', 'T', ' ', 'p', 'l', 'u', 'g', 'i', 'n'}));
  EXPECT_EQ(unnamed.capacity(), unnamed.size()) << "allocated more than the payload";
  EXPECT_EQ(proto::ready_bytes(512, "Gain"), (Bytes{0x00, 0x02, 0x00, 0x00, 'G', 'a', 'i', 'n'}));
  EXPECT_EQ(proto::ready_bytes(0x01020304, ""), (Bytes{0x04, 0x03, 0x02, 0x01}));
}

TEST(ReadyOf, ReadsWhatReadyBytesWroteAndRefusesAShortPayload) {
  const Bytes encoded = proto::ready_bytes(0x01020304, "Tidewell Gain");
  const auto parts = proto::ready_of(encoded);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->latency, 0x01020304u);
  EXPECT_EQ(parts->name, "Tidewell Gain");

  const auto unnamed = proto::ready_of(proto::ready_bytes(7, ""));
  ASSERT_TRUE(unnamed.has_value());
  EXPECT_EQ(unnamed->latency, 7u);
  EXPECT_TRUE(unnamed->name.empty());

  for (const Bytes& short_payload : {Bytes{}, Bytes{1, 2, 3}}) {
    EXPECT_FALSE(proto::ready_of(short_payload).has_value()) << short_payload.size() << " bytes";
  }
}
