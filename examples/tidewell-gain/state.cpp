/*
 * Packs gain and pan into a fixed-size block of bytes and unpacks them again, with a short marker
 * block for the controller. Writers fill a local array and hand it over in one write; readers fill
 * such an array before they look at its contents. Magic and range checks follow, so a caller gets
 * a complete pair or nothing.
 */
#include "state.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tidewell_gain {
namespace {

constexpr std::array<unsigned char, 4> kProcessorMagic{'T', 'W', 'G', '1'};
constexpr std::array<unsigned char, 4> kControllerMagic{'T', 'W', 'C', '1'};

// Reads exactly size bytes, looping over short reads; false when the stream ends or fails first.
bool read_exactly(vst3::IBStream& stream, unsigned char* out, vst3::int32 size) noexcept {
  vst3::int32 got = 0;
  while (got < size) {
    vst3::int32 n = 0;
    // A successful read of no bytes counts as the end, or the loop would never finish; a count
    // above the request is refused, so got cannot pass size.
    if (stream.read(out + got, size - got, &n) != vst3::kResultOk || n <= 0 || n > size - got) return false;
    got += n;
  }
  return true;
}

// Unlike reading, a short write is not continued: it counts as failure.
bool write_exactly(vst3::IBStream& stream, unsigned char* bytes, vst3::int32 size) noexcept {
  vst3::int32 written = 0;
  return stream.write(bytes, size, &written) == vst3::kResultOk && written == size;
}

void put_double(unsigned char* out, double value) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // Shifting fixes the byte order whatever the machine's own: 1.0 is 0x3FF0000000000000, so out[6]
  // is 0xF0 and out[7] is 0x3F.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double get_double(const unsigned char* in) noexcept {
  std::uint64_t bits = 0;
  // Each byte is widened before the shift, since an int cannot be shifted by 32 or more.
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

bool in_range(double value) noexcept { return value >= 0.0 && value <= 1.0; }  // false for NaN

}  // namespace

bool write_values(vst3::IBStream& stream, const Values& values) noexcept {
  std::array<unsigned char, kProcessorStateSize> bytes{};
  std::memcpy(bytes.data(), kProcessorMagic.data(), 4);
  put_double(bytes.data() + 4, values.gain);
  put_double(bytes.data() + 12, values.pan);
  return write_exactly(stream, bytes.data(), kProcessorStateSize);
}

std::optional<Values> read_values(vst3::IBStream& stream) noexcept {
  std::array<unsigned char, kProcessorStateSize> bytes{};
  if (!read_exactly(stream, bytes.data(), kProcessorStateSize)) return std::nullopt;
  if (std::memcmp(bytes.data(), kProcessorMagic.data(), 4) != 0) return std::nullopt;
  const Values values{get_double(bytes.data() + 4), get_double(bytes.data() + 12)};
  if (!in_range(values.gain) || !in_range(values.pan)) return std::nullopt;
  return values;
}

bool write_controller_state(vst3::IBStream& stream) noexcept {
  std::array<unsigned char, kControllerStateSize> bytes = kControllerMagic;
  return write_exactly(stream, bytes.data(), kControllerStateSize);
}

bool read_controller_state(vst3::IBStream& stream) noexcept {
  std::array<unsigned char, kControllerStateSize> bytes{};
  return read_exactly(stream, bytes.data(), kControllerStateSize) && bytes == kControllerMagic;
}

}  // namespace tidewell_gain
