#pragma once
// CFOwned<Ref>: one CoreFoundation reference of the caller's own (the result of a Create function),
// given back with CFRelease exactly once. Owned by whoever holds the CFOwned; moved, never copied.

#include <utility>

#include "apple/core_foundation.hpp"

namespace tidewell_vsthost::platform::macos {

template <class Ref>
class CFOwned {
 public:
  CFOwned() noexcept = default;
  // Takes over the reference; null holds nothing.
  explicit CFOwned(Ref ref) noexcept : ref_(ref) {}
  CFOwned(CFOwned&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFOwned& operator=(CFOwned&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  CFOwned(const CFOwned&) = delete;
  CFOwned& operator=(const CFOwned&) = delete;
  ~CFOwned() { reset(); }

  Ref get() const noexcept { return ref_; }
  explicit operator bool() const noexcept { return ref_ != nullptr; }

  // Gives the reference back now (CFRelease must never see null, so an empty holder does nothing).
  void reset() noexcept {
    if (Ref ref = std::exchange(ref_, nullptr)) apple::CFRelease(ref);
  }

 private:
  Ref ref_ = nullptr;
};

}  // namespace tidewell_vsthost::platform::macos
