#pragma once
// The CoreFoundation functions, types and constant the helper uses to make a bundle reference for a
// plug-in bundle directory. Both Create functions hand the caller one reference, given back with
// CFRelease once.

namespace tidewell_vsthost::apple {

using CFIndex = long;
using Boolean = unsigned char;
using UInt8 = unsigned char;
using CFTypeRef = const void*;

// Opaque objects; only pointers to them cross the interface.
struct CFAllocatorObject;
struct CFURLObject;
struct CFBundleObject;
using CFAllocatorRef = const CFAllocatorObject*;
using CFURLRef = const CFURLObject*;
using CFBundleRef = CFBundleObject*;

static_assert(sizeof(CFIndex) == 8 && sizeof(Boolean) == 1);

extern "C" {

// The default allocator: an exported variable (a synonym for null).
extern const CFAllocatorRef kCFAllocatorDefault;

// `buffer` holds the POSIX path's bytes, `length` of them, without a terminator. Null when no URL can
// be made of them.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex length,
                                                 Boolean is_directory);

// Null when the URL names no bundle. May hand out an existing bundle with its count raised: still one
// reference for the caller.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundle_url);

// Drops one reference; never given null.
void CFRelease(CFTypeRef object);

}  // extern "C"

}  // namespace tidewell_vsthost::apple
