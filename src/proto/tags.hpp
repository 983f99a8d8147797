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
// Extensions (10 to 15 stay free).
inline constexpr std::uint8_t PARAMETERS = 16;
inline constexpr std::uint8_t TEXT_OF_VALUE = 17;
inline constexpr std::uint8_t VALUE_OF_TEXT = 18;
inline constexpr std::uint8_t CHANGED_BLOCK = 19;
}  // namespace request

// Frame tags of frames the helper writes.
namespace reply {
inline constexpr std::uint8_t BLOCK = 1;
inline constexpr std::uint8_t STATE = 3;
inline constexpr std::uint8_t READY = 6;
inline constexpr std::uint8_t ERROR = 7;
inline constexpr std::uint8_t DONE = 8;
inline constexpr std::uint8_t CHANGE_NOTICE = 9;
// Extensions, each the answer to the request of the same number.
inline constexpr std::uint8_t PARAMETERS = 16;
inline constexpr std::uint8_t TEXT = 17;
inline constexpr std::uint8_t VALUE = 18;
inline constexpr std::uint8_t CHANGED_BLOCK = 19;
}  // namespace reply

}  // namespace tidewell_vsthost::proto
