#pragma once
// Frame tags: the first byte of every frame, one set each way. Constants only.

#include <cstdint>

namespace tidewell_vsthost::proto {

// Frame tags of requests, parent to helper.
namespace request {
inline constexpr std::uint8_t BLOCK = 1;
inline constexpr std::uint8_t SET_STATE = 2;
inline constexpr std::uint8_t STATE = 3;
inline constexpr std::uint8_t OPEN_EDITOR = 4;
inline constexpr std::uint8_t HIDE_EDITOR = 5;
}  // namespace request

// Frame tags of frames the helper writes.
namespace reply {
inline constexpr std::uint8_t BLOCK = 1;
inline constexpr std::uint8_t STATE = 3;
inline constexpr std::uint8_t READY = 6;
inline constexpr std::uint8_t ERROR = 7;
inline constexpr std::uint8_t DONE = 8;
inline constexpr std::uint8_t CHANGE_NOTICE = 9;
}  // namespace reply

}  // namespace tidewell_vsthost::proto
