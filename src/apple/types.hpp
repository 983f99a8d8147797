#pragma once
// The Objective-C and Core Graphics value types of the macOS x86-64 interfaces the helper calls,
// declared by us from their published binary layout (LP64, System V calling convention).

#include <cstddef>

namespace tidewell_vsthost::apple {

// Opaque runtime types: an object, a class (also a valid receiver) and a registered selector.
struct objc_object;
struct objc_class;
struct objc_selector;
using id = objc_object*;
using Class = objc_class*;
using SEL = objc_selector*;

// BOOL is a signed char on macOS x86-64, not a C++ bool; on arm64 (Apple silicon) it is a bool
// (Apple's objc.h: OBJC_BOOL_IS_BOOL there). One byte either way, YES 1 and NO 0.
#if defined(__x86_64__)
using BOOL = signed char;
#else
using BOOL = bool;
#endif
inline constexpr BOOL BOOL_YES = 1;
inline constexpr BOOL BOOL_NO = 0;

inline constexpr id NIL = nullptr;

using NSInteger = long;
using NSUInteger = unsigned long;
using CGFloat = double;

// CGPoint, CGSize, CGRect: plain values, passed and returned by value. NSPoint, NSSize and NSRect
// are the same types.
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

static_assert(sizeof(id) == 8 && sizeof(SEL) == 8 && sizeof(Class) == 8);
static_assert(sizeof(BOOL) == 1 && sizeof(NSInteger) == 8 && sizeof(NSUInteger) == 8);
static_assert(sizeof(CGPoint) == 16 && sizeof(CGSize) == 16 && sizeof(CGRect) == 32);
static_assert(offsetof(CGRect, size) == 16 && offsetof(CGSize, height) == 8);

}  // namespace tidewell_vsthost::apple
