#pragma once
// send<R>(receiver, "selector:", args...): one Objective-C message, with the result type stated at the
// call site and the argument types taken from the arguments, which must be the method's exact C types
// (id, SEL, BOOL, NSInteger, NSUInteger, CGFloat, CGPoint, CGSize, CGRect, const void*). Selectors
// are plain text, registered at each send.

#include <concepts>
#include <type_traits>

#include "apple/objc_runtime.hpp"
#include "apple/types.hpp"

namespace tidewell_vsthost::apple {

// The types a message may carry. Narrower types (int, bool, float) are refused at compile time: a
// method reads its parameter at the width it declares, so an int where an NSUInteger is expected
// would leave the upper half of the register to chance.
template <class T>
concept MessageArgument =
    std::same_as<T, id> || std::same_as<T, SEL> || std::same_as<T, const void*> || std::same_as<T, BOOL> ||
    std::same_as<T, NSInteger> || std::same_as<T, NSUInteger> || std::same_as<T, CGFloat> ||
    std::same_as<T, CGPoint> || std::same_as<T, CGSize> || std::same_as<T, CGRect>;

template <class T>
concept MessageResult = std::same_as<T, void> || MessageArgument<T>;

// x86-64: a struct of more than 16 bytes comes back in memory, through objc_msgSend_stret; smaller
// ones (NSSize, NSPoint) come back in registers, through objc_msgSend. arm64: objc_msgSend for all
// (objc_runtime.hpp).
template <class R>
inline constexpr bool returned_in_memory = false;
#if defined(__x86_64__)
template <class R>
  requires std::is_class_v<R>
inline constexpr bool returned_in_memory<R> = sizeof(R) > 16;
#endif

// The thread is the caller's: AppKit messages belong on the main thread, retain on any.
template <MessageResult R, MessageArgument... A>
R send(id receiver, const char* selector, A... args) {
  const SEL op = sel_registerName(selector);
  using Method = R (*)(id, SEL, A...);
#if defined(__x86_64__)
  if constexpr (returned_in_memory<R>) return reinterpret_cast<Method>(&objc_msgSend_stret)(receiver, op, args...);
#endif
  return reinterpret_cast<Method>(&objc_msgSend)(receiver, op, args...);
}

// A class as a message receiver (nil when the class is not registered).
inline id class_named(const char* name) { return reinterpret_cast<id>(objc_getClass(name)); }

}  // namespace tidewell_vsthost::apple
