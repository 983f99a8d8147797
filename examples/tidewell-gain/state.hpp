#pragma once
// The saved settings of the effect as bytes on an IBStream.
// Processor state, 20 bytes: the magic "TWG1", then the normalised gain and pan as little-endian IEEE doubles.
// Controller state, 4 bytes: the magic "TWC1" (the editor's settings will follow it in a later version).

#include <optional>

#include "params.hpp"
#include "vst3/host.hpp"

namespace tidewell_gain {

inline constexpr vst3::int32 kProcessorStateSize = 20;
inline constexpr vst3::int32 kControllerStateSize = 4;

bool write_values(vst3::IBStream& stream, const Values& values) noexcept;
// The values from the stream's next 20 bytes; empty when they are short, lack the magic or hold a value
// outside 0..1. Bytes after them are left unread.
std::optional<Values> read_values(vst3::IBStream& stream) noexcept;

bool write_controller_state(vst3::IBStream& stream) noexcept;
// True when the stream's next 4 bytes are the controller magic.
bool read_controller_state(vst3::IBStream& stream) noexcept;

}  // namespace tidewell_gain
