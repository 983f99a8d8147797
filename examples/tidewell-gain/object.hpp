#pragma once
// Object<Self, Interfaces...>: the object model of every object this plug-in hands to a host. One object
// answers several interfaces (and their bases); it owns an atomic count that starts at 1 and deletes itself at 0.

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "vst3/vst3.hpp"

namespace tidewell_gain {

// The interface an interface derives from, so that a query for a base (IPluginBase, IPluginFactory2, ...)
// is answered too. FUnknown ends the chain.
template <class I>
struct BaseOf {
  using type = vst3::FUnknown;
};
template <>
struct BaseOf<vst3::IComponent> {
  using type = vst3::IPluginBase;
};
template <>
struct BaseOf<vst3::IEditController> {
  using type = vst3::IPluginBase;
};
template <>
struct BaseOf<vst3::IPluginFactory2> {
  using type = vst3::IPluginFactory;
};
template <>
struct BaseOf<vst3::IPluginFactory3> {
  using type = vst3::IPluginFactory2;
};

// Self must be final and add no virtual function of its own: the interfaces' slots are the whole vtable.
template <class Self, class First, class... Rest>
class Object : public First, public Rest... {
 public:
  // Any thread. A null id or out pointer is refused instead of written through.
  vst3::tresult queryInterface(const vst3::TUID wanted, void** obj) noexcept override {
    if (obj == nullptr || wanted == nullptr) return vst3::kInvalidArgument;
    void* found = nullptr;
    if (vst3::matches(wanted, vst3::FUnknown::iid)) {
      found = static_cast<vst3::FUnknown*>(static_cast<First*>(this));
    } else {
      found = answer<First>(wanted);
      ((found = found != nullptr ? found : answer<Rest>(wanted)), ...);
    }
    *obj = found;
    if (found == nullptr) return vst3::kNoInterface;
    addRef();
    return vst3::kResultOk;
  }

  // Any thread.
  vst3::uint32 addRef() noexcept override {
    return static_cast<vst3::uint32>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
  }

  // Any thread; the last release destroys the object before returning 0.
  vst3::uint32 release() noexcept override {
    static_assert(std::is_final_v<Self>, "an object class must be final");
    const std::int64_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Self*>(this);
    return static_cast<vst3::uint32>(left);
  }

 protected:
  Object() noexcept = default;
  ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

 private:
  // The pointer that answers `wanted` through interface I or one of its bases; null when none matches.
  template <class I>
  void* answer(const char* wanted) noexcept {
    I* self = static_cast<I*>(static_cast<Self*>(this));
    return answer_as<I>(self, wanted);
  }

  template <class Step, class I>
  static void* answer_as(I* self, const char* wanted) noexcept {
    if constexpr (std::is_same_v<Step, vst3::FUnknown>) {
      return nullptr;
    } else {
      if (vst3::matches(wanted, Step::iid)) return static_cast<Step*>(self);
      return answer_as<typename BaseOf<Step>::type>(self, wanted);
    }
  }

  std::atomic<std::int64_t> count_{1};
};

// Makes an object whose first reference the caller owns; empty when memory is exhausted.
template <class T, class... Args>
vst3::Ref<T> make(Args&&... args) noexcept {
  return vst3::Ref<T>::adopt(new (std::nothrow) T(std::forward<Args>(args)...));
}

// A new reference to an object the caller only borrows (null stays null).
template <class T>
vst3::Ref<T> retain(T* object) noexcept {
  if (object != nullptr) object->addRef();
  return vst3::Ref<T>::adopt(object);
}

}  // namespace tidewell_gain
