#pragma once
// The numbers both sides hold a helper to: the sample rates and block sizes `run` accepts (it clamps
// anything else into them) and the largest request payload. Constants only; self-contained, because
// the client library installs it for parents.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tidewell_vsthost::proto {

inline constexpr std::uint32_t MIN_RATE = 8000;
inline constexpr std::uint32_t MAX_RATE = 192000;
inline constexpr std::uint32_t MIN_BLOCK = 16;
inline constexpr std::uint32_t MAX_BLOCK = 8192;

// The largest request payload accepted; exactly this many bytes is still a valid request.
inline constexpr std::uint32_t MAX_FRAME = 67108864;
// MAX_FRAME as people read it, in messages.
inline constexpr std::string_view MAX_FRAME_TEXT = "64 MiB";
static_assert(MAX_FRAME == 64u * 1024u * 1024u, "MAX_FRAME_TEXT says 64 MiB");

}  // namespace tidewell_vsthost::proto
