/*
 * Keeps typed values under text ids in one map, entries_, where an id has one value of one type at
 * a time. The setters check their arguments, build an Int, Float, String or Binary and pass it to
 * store, which replaces what the id held. The getters go through find and then ask the variant for
 * their own type, so a missing id and a value of another type both give kResultFalse. That test
 * comes before the output pointers are checked.
 */
#include "helper/com/attributes.hpp"

#include <algorithm>
#include <utility>

namespace tidewell_vsthost::helper::com {

namespace {
// Stands in for the bytes of an empty Binary, so a caller never receives a null pointer with kResultOk.
constexpr std::uint8_t NO_BYTES = 0;
}  // namespace

// Needs a non-null id, which the setters check first, since a string_view can't be built from
// null. Replacing may change the type: after setInt and then setFloat on one id, getInt answers
// kResultFalse.
vst3::tresult Attributes::store(AttrID id, Attr value) noexcept {
  // The new value is complete before the old one goes: a caller may pass back bytes it was given.
  if (const auto it = entries_.find(std::string_view(id)); it != entries_.end()) {
    it->second = std::move(value);
  } else {
    entries_.emplace(std::string(id), std::move(value));
  }
  return vst3::kResultOk;
}

// The pointer leads into the map's own entry and survives the adding of other ids, as
// unordered_map never moves its elements.
const Attributes::Attr* Attributes::find(AttrID id) const noexcept {
  if (id == nullptr) return nullptr;
  const auto it = entries_.find(std::string_view(id));
  return it == entries_.end() ? nullptr : &it->second;
}

vst3::tresult Attributes::setInt(AttrID id, vst3::int64 value) noexcept {
  if (id == nullptr) return vst3::kInvalidArgument;
  return store(id, Int{value});
}

vst3::tresult Attributes::getInt(AttrID id, vst3::int64* value) noexcept {
  const Attr* found = find(id);
  const Int* entry = found ? std::get_if<Int>(found) : nullptr;
  if (entry == nullptr) return vst3::kResultFalse;
  if (value == nullptr) return vst3::kInvalidArgument;
  *value = entry->value;
  return vst3::kResultOk;
}

vst3::tresult Attributes::setFloat(AttrID id, double value) noexcept {
  if (id == nullptr) return vst3::kInvalidArgument;
  return store(id, Float{value});
}

vst3::tresult Attributes::getFloat(AttrID id, double* value) noexcept {
  const Attr* found = find(id);
  const Float* entry = found ? std::get_if<Float>(found) : nullptr;
  if (entry == nullptr) return vst3::kResultFalse;
  if (value == nullptr) return vst3::kInvalidArgument;
  *value = entry->value;
  return vst3::kResultOk;
}

vst3::tresult Attributes::setString(AttrID id, const vst3::char16* string) noexcept {
  if (id == nullptr || string == nullptr) return vst3::kInvalidArgument;
  // The scan stops at MAX_STRING units, so a text with no zero unit is read no further than that.
  std::size_t length = 0;
  while (length < MAX_STRING && string[length] != 0) ++length;
  return store(id, String{std::u16string(string, length)});
}

vst3::tresult Attributes::getString(AttrID id, vst3::char16* string, vst3::uint32 sizeInBytes) noexcept {
  const Attr* found = find(id);
  const String* entry = found ? std::get_if<String>(found) : nullptr;
  if (entry == nullptr) return vst3::kResultFalse;
  if (string == nullptr || sizeInBytes < 2) return vst3::kInvalidArgument;
  // The size is in bytes, the text in 16-bit units. With 11 bytes the capacity is 5: up to 4 units
  // of text and the zero. Longer text is cut and still answered kResultOk.
  const std::size_t capacity = sizeInBytes / 2;
  const std::size_t n = std::min(capacity - 1, entry->units.size());
  std::copy_n(entry->units.data(), n, string);
  string[n] = 0;
  return vst3::kResultOk;
}

vst3::tresult Attributes::setBinary(AttrID id, const void* data, vst3::uint32 sizeInBytes) noexcept {
  if (id == nullptr) return vst3::kInvalidArgument;
  Binary value;
  // Null data or a size of 0 stores an empty Binary, which getBinary finds as an entry of size 0.
  if (data != nullptr && sizeInBytes > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    value.bytes.assign(bytes, bytes + sizeInBytes);
  }
  return store(id, std::move(value));
}

vst3::tresult Attributes::getBinary(AttrID id, const void** data, vst3::uint32* sizeInBytes) noexcept {
  if (id == nullptr) return vst3::kInvalidArgument;
  const Attr* found = find(id);
  const Binary* entry = found ? std::get_if<Binary>(found) : nullptr;
  if (entry == nullptr) return vst3::kResultFalse;
  if (data == nullptr || sizeInBytes == nullptr) return vst3::kInvalidArgument;
  *data = entry->bytes.empty() ? &NO_BYTES : entry->bytes.data();
  *sizeInBytes = static_cast<vst3::uint32>(entry->bytes.size());
  return vst3::kResultOk;
}

}  // namespace tidewell_vsthost::helper::com
