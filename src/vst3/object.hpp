#pragma once
// Object<Self, Interface>: the one object model of every host-side object handed to a plug-in.
// Owns an atomic reference count that starts at 1; the object deletes itself when it reaches 0.
// Any thread may call queryInterface/addRef/release.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "vst3/funknown.hpp"
#include "vst3/ref.hpp"

namespace vst3 {

// Self may define `tresult query_other(const char* id, void** obj) noexcept` to answer one more
// interface with another object (on Linux: the run loop); otherwise only FUnknown and Interface answer.
template <class Self, class Interface>
class Object : public Interface {
 public:
  // Any thread. A null out pointer or id is refused instead of written through.
  tresult queryInterface(const TUID id, void** obj) noexcept override {
    if (obj == nullptr || id == nullptr) return kInvalidArgument;
    if (matches(id, FUnknown::iid) || matches(id, Interface::iid)) {
      count_.fetch_add(1, std::memory_order_relaxed);
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    if constexpr (requires(Self& self) { self.query_other(id, obj); }) {
      return static_cast<Self*>(this)->query_other(id, obj);
    }
    return kNoInterface;
  }

  // Any thread.
  uint32 addRef() noexcept override {
    return static_cast<uint32>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
  }

  // Any thread; the last release destroys the object before returning 0.
  uint32 release() noexcept override {
    const std::int64_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Self*>(this);
    return static_cast<uint32>(left);
  }

 protected:
  Object() noexcept = default;
  ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

 private:
  std::atomic<std::int64_t> count_{1};
};

// Makes a host-side object; the caller owns its first reference. Exhausted memory ends the process.
template <class T, class... Args>
Ref<T> make(Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object == nullptr) std::abort();
  return Ref<T>::adopt(object);
}

}  // namespace vst3
