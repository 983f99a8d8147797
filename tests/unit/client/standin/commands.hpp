#pragma once
// What the helper stand-in does on a block whose first left sample is one of these values, and the
// constants the tests check against. Shared by the stand-in and the tests.

#include <chrono>
#include <cstdint>

namespace standin {

inline constexpr float EDIT = 1001.0f;          // reply, then a change notice
inline constexpr float REFUSE = 1002.0f;        // error "it said 1 to a block"
inline constexpr float CRASH = 1003.0f;         // dies of SIGSEGV
inline constexpr float EXIT = 1004.0f;          // exits with EXIT_STATUS
inline constexpr float HANG = 1005.0f;          // never answers (sleeps a minute)
inline constexpr float WRONG_COOKIE = 1006.0f;  // replies with another cookie

inline constexpr int EXIT_STATUS = 4;
inline constexpr std::uint32_t LATENCY = 77;
// How long the "slow-editor" behaviour takes to answer an editor request.
inline constexpr std::chrono::milliseconds EDITOR_DELAY{300};

}  // namespace standin
