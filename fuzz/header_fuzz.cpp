// Frame headers: any 5 bytes decode, and encoding the decoded header gives the same bytes back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "proto/frame.hpp"

namespace proto = tidewell_vsthost::proto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < proto::HEADER_SIZE) return 0;
  const std::span<const std::uint8_t, proto::HEADER_SIZE> bytes(data, proto::HEADER_SIZE);
  const proto::Header header = proto::header_of(bytes);
  const auto again = proto::header_bytes(header.tag, header.length);
  if (std::memcmp(again.data(), data, proto::HEADER_SIZE) != 0) std::abort();
  // Every length a header can carry fits the length field.
  if (proto::frame_length(header.length) != header.length) std::abort();
  return 0;
}
