#pragma once
// Autorelease pools: objects a Cocoa-based plug-in autoreleases on a thread are freed only when a pool
// of that thread ends. Threads of ours that call plug-in code hold one per unit of work.

namespace tidewell_vsthost::platform {

// AutoreleasePool: one pool, pushed when made and popped when it goes (a no-op where the system has
// none). Owns the system's pool marker; lives on the stack of the thread that made it, never moved.
class AutoreleasePool {
 public:
  // The calling thread, which must also be the one that ends it; pools end in the reverse order.
  AutoreleasePool() noexcept;
  ~AutoreleasePool();
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

 private:
  [[maybe_unused]] void* pool_;  // what the system's push returned; Linux has none
};

}  // namespace tidewell_vsthost::platform
