#pragma once
// The effect's parameters: their ids, ranges, texts and the gains they stand for. Plain functions of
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

// Peak (read-only, an output of the processor): the loudest output sample of recent blocks, all channels
// together, on a dB scale: normalised 0..1 maps linearly onto -60..0 dBFS; quieter reads 0, louder (clipping)
// reads 1. Never saved and never edited; the host passes the processor's value on to the controller.
inline constexpr vst3::ParamID kPeakId = 2;
inline constexpr double kPeakFloorDb = -60.0;


// The normalised values of the two saved parameters: what the processor applies and the controller shows.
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
// The Peak reading of a linear sample magnitude: 0 at -60 dBFS and below (and for NaN), 1 at 0 dBFS and above.
double peak_normalized(float magnitude) noexcept;
double peak_db(double normalized) noexcept;

// Describes parameter `id`; false for an id that is none of the above.
bool describe(vst3::ParamID id, vst3::ParameterInfo& info) noexcept;
bool is_param(vst3::ParamID id) noexcept;
// True for the parameters only the processor sets (Peak): never edited, never saved.
bool is_read_only(vst3::ParamID id) noexcept;

// Plain value (dB for gain and peak, -100..+100 for pan) of a normalised value, and back (clamped to the range).
double plain_of(vst3::ParamID id, double normalized) noexcept;
double normalized_of(vst3::ParamID id, double plain) noexcept;

// Display text, e.g. "-6.0 dB", "0.0 dB", "+3.5 dB"; "L40", "C", "R100"; peak "-6.0 dB", "<-60 dB" at 0.
std::string text_of(vst3::ParamID id, double normalized);
// Reads such a text back (also a bare number: dB for gain and peak, -100..+100 for pan); empty when unreadable.
std::optional<double> value_of(vst3::ParamID id, std::string_view text);

}  // namespace tidewell_gain
