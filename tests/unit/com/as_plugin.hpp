#pragma once
// Test helpers that hand a host-side object over as a plug-in sees it: only its interface pointer,
// so every call goes through the object's interface table.

#include <utility>

#include "vst3/object.hpp"
#include "vst3/ref.hpp"
#include "vst3/types.hpp"

namespace com_test {

// A new object of class T, owned through its interface I (one reference).
template <class I, class T, class... Args>
vst3::Ref<I> make_as(Args&&... args) {
  return vst3::make<T>(std::forward<Args>(args)...);
}

// The identifier with one byte changed.
inline vst3::Uid off_by_one_byte(vst3::Uid uid, std::size_t at) {
  uid.bytes[at] ^= 0x01;
  return uid;
}

// The reference count as the object reports it, left as it was: addRef's answer less one.
inline vst3::uint32 count_of(vst3::FUnknown* object) {
  const vst3::uint32 raised = object->addRef();
  object->release();
  return raised - 1;
}

}  // namespace com_test
