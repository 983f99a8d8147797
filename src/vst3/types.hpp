#pragma once
// Basic types, result codes and interface identifiers of the VST 3 binary interface (64-bit Linux and macOS).
// Written from the published ABI facts; no header of the plug-in SDK is used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3 {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16_t;
using TBool = std::uint8_t;  // one byte, never int
using tresult = std::int32_t;
using TSize = std::int64_t;
using TSamples = std::int64_t;
using TUID = char[16];
using FIDString = const char*;
using String128 = char16[128];
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;

// Result codes: the Linux/macOS values (never the COM ones).
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// Enumerations used by host and plug-in.
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kStereo = 0x3;
inline constexpr SpeakerArrangement kMono = 0x80000;
inline constexpr uint32 kNoTail = 0;
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;
inline constexpr uint32 kDefaultActive = 1;
inline constexpr int32 kCanAutomate = 1;
inline constexpr int32 kIsReadOnly = 2;
inline constexpr int32 kIsBypass = 0x10000;
inline constexpr int32 kUnicode = 0x10;
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
inline constexpr const char* kAudioModuleClass = "Audio Module Class";
inline constexpr const char* kComponentControllerClass = "Component Controller Class";
inline constexpr const char* kEditor = "editor";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kPlatformTypeNSView = "NSView";

// A 16-byte interface or class identifier in memory order (each of the four words most significant byte first).
struct Uid {
  std::array<std::uint8_t, 16> bytes{};

  const char* data() const noexcept { return reinterpret_cast<const char*>(bytes.data()); }

  static Uid from(const char* tuid) noexcept {
    Uid u;
    std::memcpy(u.bytes.data(), tuid, 16);
    return u;
  }

  friend bool operator==(const Uid&, const Uid&) = default;
};

constexpr Uid make_uid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) noexcept {
  Uid u;
  const uint32 words[4] = {w1, w2, w3, w4};
  for (std::size_t w = 0; w < 4; ++w) {
    for (std::size_t b = 0; b < 4; ++b) {
      u.bytes[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * b));
    }
  }
  return u;
}

// True when a 16-byte identifier passed by a caller equals uid; a null pointer matches nothing.
inline bool matches(const char* tuid, const Uid& uid) noexcept {
  return tuid != nullptr && std::memcmp(tuid, uid.bytes.data(), 16) == 0;
}

}  // namespace vst3
