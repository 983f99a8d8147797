#pragma once
// Attributes: a keyed list of typed values (integer, float, UTF-16 text, bytes) inside a message.
// Owns all its entries; owned by its maker (a Message or createInstance's caller) and added references.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vst3/object.hpp"
#include "vst3/host.hpp"

namespace tidewell_vsthost::helper::com {

class Attributes final : public vst3::Object<Attributes, vst3::IAttributeList> {
 public:
  // Longest text kept by setString, in UTF-16 code units; the rest is dropped.
  static constexpr std::size_t MAX_STRING = 65536;

  struct Int {
    std::int64_t value;
  };
  struct Float {
    double value;
  };
  struct String {
    std::u16string units;
  };
  struct Binary {
    std::vector<std::uint8_t> bytes;
  };
  using Attr = std::variant<Int, Float, String, Binary>;

  Attributes() = default;

  // All methods: one thread at a time (the plug-in's); nothing is written through an output unless
  // the result is kResultOk.
  vst3::tresult setInt(AttrID id, vst3::int64 value) noexcept override;
  vst3::tresult getInt(AttrID id, vst3::int64* value) noexcept override;
  vst3::tresult setFloat(AttrID id, double value) noexcept override;
  vst3::tresult getFloat(AttrID id, double* value) noexcept override;
  vst3::tresult setString(AttrID id, const vst3::char16* string) noexcept override;
  vst3::tresult getString(AttrID id, vst3::char16* string, vst3::uint32 sizeInBytes) noexcept override;
  vst3::tresult setBinary(AttrID id, const void* data, vst3::uint32 sizeInBytes) noexcept override;
  // The pointer given is the stored bytes themselves, valid until the id is set again or the list goes.
  vst3::tresult getBinary(AttrID id, const void** data, vst3::uint32* sizeInBytes) noexcept override;

 private:
  friend class vst3::Object<Attributes, vst3::IAttributeList>;
  ~Attributes() = default;

  // Ids are compared as exact byte strings; lookups by string_view need no copy of the id.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };

  vst3::tresult store(AttrID id, Attr value) noexcept;
  const Attr* find(AttrID id) const noexcept;

  std::unordered_map<std::string, Attr, KeyHash, std::equal_to<>> entries_;
};

}  // namespace tidewell_vsthost::helper::com
