/*
 * Reads and writes a byte vector at one shared cursor, which read and write move forward and seek
 * sets. The cursor may stand past the end: a read then finds nothing, while a write first fills
 * the gap with zeros.
 */
#include "helper/com/stream.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tidewell_vsthost::helper::com {

namespace {
constexpr std::uint64_t MAX_POSITION = std::numeric_limits<vst3::int64>::max();
}

Stream::Stream(std::span<const std::uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {}

vst3::tresult Stream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) noexcept {
  const std::uint64_t size = data_.size();
  // A cursor past the end is pulled back to it: with 10 bytes and the cursor at 15, a read gives 0
  // bytes, leaves the cursor at 10 and still answers kResultOk.
  const std::uint64_t start = std::min(cursor_, size);
  const std::uint64_t wanted = numBytes > 0 ? static_cast<std::uint64_t>(numBytes) : 0;
  const std::uint64_t k = std::min(size - start, wanted);
  if (buffer != nullptr && k > 0) std::memcpy(buffer, data_.data() + start, k);
  cursor_ = start + k;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<vst3::int32>(k);
  return vst3::kResultOk;
}

vst3::tresult Stream::write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) noexcept {
  if (numBytes > MAX_WRITE) return vst3::kOutOfMemory;
  const std::uint64_t k = numBytes > 0 ? static_cast<std::uint64_t>(numBytes) : 0;
  const std::uint64_t end = cursor_ + k;  // cursor_ <= INT64_MAX and k <= MAX_WRITE: no overflow
  // A cursor sought far beyond any possible buffer cannot be written at: refuse rather than fail to grow.
  if (end > data_.max_size()) return vst3::kOutOfMemory;
  // With 10 bytes and the cursor at 15, writing 4 grows the data to 19, and bytes 10 to 14 become
  // zero. The resize must come before the copy, which needs the room.
  if (end > data_.size()) data_.resize(end);
  if (buffer != nullptr && k > 0) std::memcpy(data_.data() + cursor_, buffer, k);
  cursor_ = end;
  if (numBytesWritten != nullptr) *numBytesWritten = static_cast<vst3::int32>(k);
  return vst3::kResultOk;
}

vst3::tresult Stream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) noexcept {
  std::uint64_t base = 0;
  switch (mode) {
    case vst3::kIBSeekSet: base = 0; break;
    case vst3::kIBSeekCur: base = cursor_; break;
    case vst3::kIBSeekEnd: base = data_.size(); break;
    default: return vst3::kInvalidArgument;
  }
  // base <= INT64_MAX; a negative result becomes 0, and the cursor stays a valid position.
  std::uint64_t target = 0;
  if (pos < 0) {
    // Negating in unsigned arithmetic also works for the lowest int64, whose positive counterpart
    // doesn't fit. From base 10, -3 leads to 7 and -12 to 0.
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(pos);
    target = back > base ? 0 : base - back;
  } else {
    // Both terms are at most INT64_MAX, so the unsigned sum can't wrap before it is capped.
    target = std::min(base + static_cast<std::uint64_t>(pos), MAX_POSITION);
  }
  cursor_ = target;
  if (result != nullptr) *result = static_cast<vst3::int64>(cursor_);
  return vst3::kResultOk;
}

vst3::tresult Stream::tell(vst3::int64* pos) noexcept {
  if (pos == nullptr) return vst3::kInvalidArgument;
  *pos = static_cast<vst3::int64>(cursor_);
  return vst3::kResultOk;
}

}  // namespace tidewell_vsthost::helper::com
