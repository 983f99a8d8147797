#pragma once
// Variant: what differs between the bundle's stereo and mono effect (class ids and names, channels, bus
// names, parameter list). Constant data of the module; every processor and controller refers to the one
// it was made as, for its whole life.

#include <algorithm>
#include <span>

#include "ids.hpp"
#include "params.hpp"

namespace tidewell_gain {

struct Variant {
  const char* name;             // the processor class's name, also the editor's title
  const char* controller_name;  // the controller class's name
  const char* sub_categories;   // of the processor class
  vst3::Uid processor_cid;
  vst3::Uid controller_cid;
  vst3::int32 channels;                  // of the one main bus in each direction
  vst3::SpeakerArrangement arrangement;  // the only one it accepts, in and out
  const char* input_bus;
  const char* output_bus;
  std::span<const vst3::ParamID> params;  // what its controller lists, in this order
};

inline constexpr vst3::ParamID kStereoParams[] = {kGainId, kPanId, kPeakId};
// No Pan: a balance between two sides means nothing for one channel.
inline constexpr vst3::ParamID kMonoParams[] = {kGainId, kPeakId};

inline constexpr Variant kStereoEffect{
    .name = kEffectName,
    .controller_name = kControllerName,
    .sub_categories = kSubCategories,
    .processor_cid = kProcessorCid,
    .controller_cid = kControllerCid,
    .channels = 2,
    .arrangement = vst3::kStereo,
    .input_bus = "Stereo In",
    .output_bus = "Stereo Out",
    .params = kStereoParams,
};

inline constexpr Variant kMonoEffect{
    .name = kMonoEffectName,
    .controller_name = kMonoControllerName,
    .sub_categories = kMonoSubCategories,
    .processor_cid = kMonoProcessorCid,
    .controller_cid = kMonoControllerCid,
    .channels = 1,
    .arrangement = vst3::kMono,
    .input_bus = "Mono In",
    .output_bus = "Mono Out",
    .params = kMonoParams,
};

// Both, in the order the factory lists their classes.
inline constexpr const Variant* kVariants[] = {&kStereoEffect, &kMonoEffect};

// True when the variant's controller lists parameter `id`.
inline bool lists(const Variant& variant, vst3::ParamID id) noexcept {
  return std::ranges::find(variant.params, id) != variant.params.end();
}

}  // namespace tidewell_gain
