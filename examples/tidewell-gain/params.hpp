#pragma once
// The effect's two parameters: their ids, ranges, texts and the gains they stand for. Plain functions of
// normalised values; shared by the processor and the controller so that both read values the same way.

#include <optional>
#include <string>
#include <string_view>

#include "vst3/structs.hpp"

namespace tidewell_gain {

// Gain: normalised 0..1 maps linearly onto -60..+12 dB; default 0 dB.
inline constexpr vst3::ParamID kGainId = 0;
inline constexpr double kGainMinDb = -60.0;
inline constexpr double kGainMaxDb = 12.0;
inline constexpr double kGainDefault = (0.0 - kGainMinDb) / (kGainMaxDb - kGainMinDb);

// Pan (a balance): normalised 0 = full left, 0.5 = centre, 1 = full right; plain -100..+100.
inline constexpr vst3::ParamID kPanId = 1;
inline constexpr double kPanDefault = 0.5;

inline constexpr vst3::int32 kParamCount = 2;

// The normalised values of both parameters: what the processor applies and the controller shows.
struct Values {
  double gain = kGainDefault;
  double pan = kPanDefault;
};

// A value brought into 0..1; empty for NaN, which no parameter accepts.
std::optional<double> normalized(double value) noexcept;

double gain_db(double normalized) noexcept;
// Linear amplitude factor of a normalised gain.
double gain_factor(double normalized) noexcept;
// Per-channel factors of a normalised pan: the side turned away from is attenuated, the other stays at 1.
double pan_left(double normalized) noexcept;
double pan_right(double normalized) noexcept;

// Describes parameter `index` (0 or 1); false for any other index.
bool describe(vst3::int32 index, vst3::ParameterInfo& info) noexcept;
bool is_param(vst3::ParamID id) noexcept;

// Plain value (dB for gain, -100..+100 for pan) of a normalised value, and back (clamped to the range).
double plain_of(vst3::ParamID id, double normalized) noexcept;
double normalized_of(vst3::ParamID id, double plain) noexcept;

// Display text, e.g. "-6.0 dB", "0.0 dB", "+3.5 dB"; "L40", "C", "R100".
std::string text_of(vst3::ParamID id, double normalized);
// Reads such a text back (also a bare number: dB for gain, -100..+100 for pan); empty when unreadable.
std::optional<double> value_of(vst3::ParamID id, std::string_view text);

}  // namespace tidewell_gain
