// Linux has no autorelease pools: a pool here marks a scope and does nothing.

#include "platform/autorelease_pool.hpp"

namespace tidewell_vsthost::platform {

AutoreleasePool::AutoreleasePool() noexcept : pool_(nullptr) {}

AutoreleasePool::~AutoreleasePool() = default;

}  // namespace tidewell_vsthost::platform
