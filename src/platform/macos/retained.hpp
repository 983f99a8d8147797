#pragma once
// Retained: one retain on an Objective-C object, given back with `release` exactly once. Owned by
// whoever holds it; moved, never copied. Released on the thread that drops it, so AppKit objects are
// held only by main-thread code.

#include <utility>

#include "apple/send.hpp"

namespace tidewell_vsthost::platform::macos {

class Retained {
 public:
  Retained() noexcept = default;
  // An object the caller already owns (from alloc and init); nil holds nothing.
  static Retained adopt(apple::id object) noexcept { return Retained(object); }
  // A borrowed object, retained now; nil holds nothing.
  static Retained retain(apple::id object) {
    if (object != nullptr) apple::send<apple::id>(object, "retain");
    return Retained(object);
  }

  Retained(Retained&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Retained& operator=(Retained&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  Retained(const Retained&) = delete;
  Retained& operator=(const Retained&) = delete;
  ~Retained() { reset(); }

  apple::id get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  void reset() noexcept {
    if (apple::id object = std::exchange(object_, nullptr)) apple::send<void>(object, "release");
  }

 private:
  explicit Retained(apple::id object) noexcept : object_(object) {}
  apple::id object_ = nullptr;
};

}  // namespace tidewell_vsthost::platform::macos
