#pragma once
// The AppKit and Foundation constants of the messages the helper sends (their enum values, which
// are part of the binary interface).

#include "apple/types.hpp"

namespace tidewell_vsthost::apple {

// NSWindowStyleMask options (NSUInteger).
inline constexpr NSUInteger WINDOW_STYLE_TITLED = 1;
inline constexpr NSUInteger WINDOW_STYLE_CLOSABLE = 2;
inline constexpr NSUInteger WINDOW_STYLE_MINIATURIZABLE = 4;
inline constexpr NSUInteger WINDOW_STYLE_RESIZABLE = 8;

// NSBackingStoreType (NSUInteger): the buffered store.
inline constexpr NSUInteger BACKING_STORE_BUFFERED = 2;

// NSStringEncoding (NSUInteger): NSUTF8StringEncoding.
inline constexpr NSUInteger UTF8_STRING_ENCODING = 4;

// NSApplicationActivationPolicy (NSInteger): accessory: may show windows, has no Dock icon and no
// menu bar.
inline constexpr NSInteger ACTIVATION_POLICY_ACCESSORY = 1;

}  // namespace tidewell_vsthost::apple
