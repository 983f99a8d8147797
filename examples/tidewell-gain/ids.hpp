#pragma once
// Fixed identities of the Tidewell Gain module: class ids, display texts and the message that carries
// the processor's values to the controller. The stereo and the mono effect each have a processor class
// and a controller class of their own.

#include "vst3/types.hpp"

namespace tidewell_gain {

inline constexpr vst3::Uid kProcessorCid = vst3::make_uid(0xBE2E0A91, 0x21BD9807, 0xC3EB818A, 0x0B8E437E);
inline constexpr vst3::Uid kControllerCid = vst3::make_uid(0x7B388585, 0x2F3D7622, 0x2B66D678, 0x5C84A6B9);
inline constexpr vst3::Uid kMonoProcessorCid = vst3::make_uid(0xDD70E2FC, 0x0F64C27C, 0x323D768B, 0x3A6D940E);
inline constexpr vst3::Uid kMonoControllerCid = vst3::make_uid(0x4734FEED, 0x98CB680B, 0xBC9A8837, 0xF24AC9FE);

inline constexpr const char* kEffectName = "Tidewell Gain";
inline constexpr const char* kControllerName = "Tidewell Gain Controller";
inline constexpr const char* kMonoEffectName = "Tidewell Gain Mono";
inline constexpr const char* kMonoControllerName = "Tidewell Gain Mono Controller";
inline constexpr const char* kVendor = "Tidewell";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kSubCategories = "Fx|Tools";
inline constexpr const char* kMonoSubCategories = "Fx|Tools|Mono";
inline constexpr const char* kInterfaceVersion = "VST 3.7.14";

// Sent by the processor when it is connected: its current normalised values as float attributes.
inline constexpr const char* kStateMessage = "gain-state";
inline constexpr const char* kGainAttribute = "gain";
inline constexpr const char* kPanAttribute = "pan";

}  // namespace tidewell_gain
