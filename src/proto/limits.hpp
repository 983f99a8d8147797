#pragma once
// The numbers both sides hold a helper to: the sample rates and block sizes `run` accepts (it clamps
// anything else into them) and the largest request payload. Constants only; self-contained, because
// the client library installs it for parents.

#include <cstddef>
#include <cstdint>

namespace tidewell_vsthost::proto {

inline constexpr std::uint32_t MIN_RATE = 8000;
inline constexpr std::uint32_t MAX_RATE = 192000;
inline constexpr std::uint32_t MIN_BLOCK = 16;
inline constexpr std::uint32_t MAX_BLOCK = 8192;

// The largest request payload accepted; exactly this many bytes is still a valid request.
inline constexpr std::uint32_t MAX_FRAME = 67108864;

}  // namespace tidewell_vsthost::proto
