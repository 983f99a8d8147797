// State payloads: any bytes either split into two parts that lie inside the payload, or are refused;
// a split payload encodes back to the very same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "proto/frame.hpp"

namespace proto = tidewell_vsthost::proto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> payload(data, size);
  const auto parts = proto::state_of(payload);
  if (!parts) return 0;
  if (4 + parts->component.size() + parts->controller.size() != size) std::abort();
  const auto encoded = proto::state_bytes(parts->component, parts->controller);
  if (encoded.size() != size || std::memcmp(encoded.data(), data, size) != 0) std::abort();
  return 0;
}
