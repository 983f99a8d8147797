// Ready payloads: the latency then the name's bytes, exactly, for any latency and any name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "proto/frame.hpp"

namespace proto = tidewell_vsthost::proto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t latency = 0;
  std::memcpy(&latency, data, 4);
  const std::string_view name(reinterpret_cast<const char*>(data + 4), size - 4);
  const auto encoded = proto::ready_bytes(latency, name);
  if (encoded.size() != size || std::memcmp(encoded.data(), data, size) != 0) std::abort();
  return 0;
}
