// Block payloads: any bytes either decode into a cookie and two equal channels that lie inside the
// payload, or are refused; a decoded block encodes back to the very same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "proto/frame.hpp"

namespace proto = tidewell_vsthost::proto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  proto::Payload payload(size);
  if (size != 0) std::memcpy(payload.bytes().data(), data, size);
  const auto block = proto::block_of(payload);
  if (!block) {
    if (size >= 4 && size % 8 == 4) std::abort();  // a well-sized block must decode
    return 0;
  }
  if (block->left.size() != block->right.size() || 4 + 8 * block->left.size() != size) std::abort();
  const auto* begin = reinterpret_cast<const std::uint8_t*>(payload.floats().data());
  const auto inside = [&](const float* p, std::size_t n) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    return n == 0 || (b >= begin && b + n * sizeof(float) <= begin + size);
  };
  if (!inside(block->left.data(), block->left.size()) || !inside(block->right.data(), block->right.size())) {
    std::abort();
  }
  const auto encoded = proto::block_bytes(block->cookie, block->left, block->right);
  if (encoded.size() != size || (size != 0 && std::memcmp(encoded.data(), data, size) != 0)) std::abort();
  return 0;
}
