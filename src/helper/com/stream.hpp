#pragma once
// Stream: a growable in-memory byte stream through which a plug-in reads or writes its state.
// Owns its bytes; owned by the state transfer that made it (one reference) and added references.

#include <cstdint>
#include <span>
#include <vector>

#include "vst3/object.hpp"
#include "vst3/host.hpp"

namespace tidewell_vsthost::helper::com {

class Stream final : public vst3::Object<Stream, vst3::IBStream> {
 public:
  // Largest count one write accepts; a larger one is answered kOutOfMemory.
  static constexpr vst3::int32 MAX_WRITE = 0x4000000;

  Stream() noexcept = default;
  // A copy of the given bytes, cursor at 0.
  explicit Stream(std::span<const std::uint8_t> bytes);

  // All four: one thread at a time (the serving thread, inside one plug-in call).
  vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) noexcept override;
  vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) noexcept override;
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) noexcept override;
  vst3::tresult tell(vst3::int64* pos) noexcept override;

  // The whole content from offset 0, wherever the cursor is. Same thread as above, between calls.
  std::span<const std::uint8_t> data() const noexcept { return data_; }

 private:
  friend class vst3::Object<Stream, vst3::IBStream>;
  ~Stream() = default;

  std::vector<std::uint8_t> data_;
  // May lie beyond the end of data_ after a seek; never above INT64_MAX, so it always fits a position.
  std::uint64_t cursor_ = 0;
};

}  // namespace tidewell_vsthost::helper::com
