// macOS autorelease pools through the Objective-C runtime's C functions, as @autoreleasepool does.

#include "platform/autorelease_pool.hpp"

#include "apple/objc_runtime.hpp"

namespace tidewell_vsthost::platform {

AutoreleasePool::AutoreleasePool() noexcept : pool_(apple::objc_autoreleasePoolPush()) {}

AutoreleasePool::~AutoreleasePool() { apple::objc_autoreleasePoolPop(pool_); }

}  // namespace tidewell_vsthost::platform
