#pragma once
// Narrow results as an x86-64 callee really leaves them: the value fills only the low bits of RAX
// (8 for a BOOL, 32 for an int) and the rest is whatever the callee had there. The stand-in puts a
// pattern there, so a caller that reads more of the register than the result's type takes a value
// it cannot mistake for the result (a NO read as a whole NSInteger is not 0).

#include <cstdint>
#include <type_traits>

namespace standin {

// What the stand-in leaves above a narrow result.
inline constexpr std::uint64_t UPPER_GARBAGE = 0xA5A5'A5A5'A5A5'A5A5ull;

template <class T>
concept NarrowInteger = std::is_integral_v<T> && sizeof(T) < sizeof(std::uint64_t);

// The whole register for a narrow result: its bits below, garbage above.
template <NarrowInteger T>
constexpr std::uint64_t with_garbage_above(T value) {
  constexpr std::uint64_t low = (std::uint64_t{1} << (8 * sizeof(T))) - 1;
  return (UPPER_GARBAGE & ~low) | (static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value)) & low);
}

// GarbageAbove<Method>::call: Method as a callee with a narrow result looks to its caller: the same
// parameters, and the result in a register with garbage above it. What the message table holds for a
// method with a narrow result.
template <auto Method>
struct GarbageAbove;
template <class R, class... A, R (*Method)(A...)>
struct GarbageAbove<Method> {
  static std::uint64_t call(A... args) { return with_garbage_above(Method(args...)); }
};

}  // namespace standin
