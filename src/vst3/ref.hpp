#pragma once
// Ref<T>: owns exactly one reference to a VST 3 object and releases it once. Moved, never copied
// implicitly; share() takes a second reference explicitly.

#include <concepts>
#include <utility>

#include "vst3/funknown.hpp"

namespace vst3 {

template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}

  // Takes over one reference that the caller already holds (from createInstance, queryInterface, ...).
  static Ref adopt(T* object) noexcept {
    Ref r;
    r.object_ = object;
    return r;
  }

  // Takes a new reference on a borrowed object (null stays empty).
  static Ref retain(T* object) noexcept {
    if (object) object->addRef();
    return adopt(object);
  }

  // Moves the reference into a Ref of a base interface, e.g. Ref<HostApp> into Ref<IHostApplication>.
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(Ref<U>&& other) noexcept : object_(other.detach()) {}

  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }

  void reset() noexcept {
    if (T* o = std::exchange(object_, nullptr)) o->release();
  }

  // Hands the reference to the caller; this Ref becomes empty.
  [[nodiscard]] T* detach() noexcept { return std::exchange(object_, nullptr); }

  // A second, independent reference to the same object.
  Ref share() const noexcept { return retain(object_); }

  // queryInterface for U; empty when the object does not answer it (or answers with null).
  template <class U>
  Ref<U> query() const noexcept {
    void* out = nullptr;
    if (object_ && object_->queryInterface(U::iid.data(), &out) == kResultOk && out) {
      return Ref<U>::adopt(static_cast<U*>(out));
    }
    return {};
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace vst3
