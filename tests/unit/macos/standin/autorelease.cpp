// The stand-in's autorelease pools: each push makes a marker ("pool#1", …) on the pushing thread's
// stack, and a pop must hand back the innermost marker of its own thread, as nested scopes do.

#include <mutex>
#include <string>
#include <vector>

#include "apple/objc_runtime.hpp"
#include "unit/macos/standin/state.hpp"

namespace standin {
namespace {

// Any thread: the calling thread's pushed pools, innermost last.
std::vector<void*>& pushed() {
  thread_local std::vector<void*> pools;
  return pools;
}

}  // namespace
}  // namespace standin

namespace tidewell_vsthost::apple {

// Any thread, as the real ones.
extern "C" void* objc_autoreleasePoolPush(void) {
  standin::State& s = standin::state();
  std::lock_guard lock(s.mutex);
  standin::Object* pool = standin::make_object(s, "pool");
  standin::pushed().push_back(pool);
  s.calls.push_back(std::string("objc_autoreleasePoolPush -> ") + pool->name);
  return pool;
}

extern "C" void objc_autoreleasePoolPop(void* pool) {
  auto& pools = standin::pushed();
  standin::State& s = standin::state();
  std::lock_guard lock(s.mutex);
  const standin::Object* object = standin::find_object(s, pool);
  const std::string name = object != nullptr ? object->name : "a foreign pointer";
  s.calls.push_back("objc_autoreleasePoolPop " + name);
  if (pools.empty() || pools.back() != pool) {
    s.faults.push_back("objc_autoreleasePoolPop of " + name + ", not the innermost pool this thread pushed");
    return;
  }
  pools.pop_back();
}

}  // namespace tidewell_vsthost::apple
