/*
 * Converts between three forms of a parameter value: the normalised 0..1 the host deals in, the
 * plain dB or pan figure, and the text shown to the user. The plain and text conversions pass
 * through normalized(), which clamps and catches NaN, whereas the small dB and factor functions
 * trust their argument to be in range already. Text is read back by trimming it, taking off a unit
 * or side letter, and handing the rest to one strict number parser. The functions keep no state
 * between calls.
 */
#include "params.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text.hpp"

namespace tidewell_gain {
namespace {

constexpr double kGainSpanDb = kGainMaxDb - kGainMinDb;
constexpr double kPeakSpanDb = 0.0 - kPeakFloorDb;

std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Folds only the text to lower case, so `unit` itself must be given in lower case.
bool ends_with_unit(std::string_view text, std::string_view unit) noexcept {
  if (text.size() < unit.size()) return false;
  const std::string_view tail = text.substr(text.size() - unit.size());
  for (std::size_t i = 0; i < unit.size(); ++i) {
    const char a = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (a != unit[i]) return false;
  }
  return true;
}

// A whole text as one finite number (a leading '+' allowed); empty otherwise.
std::optional<double> number(std::string_view text) noexcept {
  text = trim(text);
  // std::from_chars accepts a minus sign but no plus, and text_of writes "+3.5 dB", so the plus
  // has to go first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring `end` to be the end of the text refuses trailing characters such as "6x"; the finite
  // check is needed because from_chars also reads "inf" and "nan".
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> normalized(double value) noexcept {
  // NaN would fail both comparisons below and come out unchanged, so it is caught first;
  // infinities simply clamp to 0 or 1.
  if (std::isnan(value)) return std::nullopt;
  return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

double gain_db(double value) noexcept { return kGainMinDb + kGainSpanDb * value; }

// The bottom of the range is quiet but not silent: 0 gives -60 dB, a factor of 0.001, and 1 gives
// +12 dB, about 3.98.
double gain_factor(double value) noexcept { return std::pow(10.0, gain_db(value) / 20.0); }

// At 0.75, halfway to the right, the left factor is 2 * (1 - 0.75) = 0.5 while pan_right stays at
// 1.
double pan_left(double value) noexcept { return value <= 0.5 ? 1.0 : 2.0 * (1.0 - value); }

double pan_right(double value) noexcept { return value >= 0.5 ? 1.0 : 2.0 * value; }

double peak_normalized(float magnitude) noexcept {
  // Written so that NaN, which fails every comparison, reads as silence.
  if (!(magnitude > 0.0f)) return 0.0;
  // A magnitude of 0.5 is about -6.02 dB, so it reads (-6.02 + 60) / 60, roughly 0.9.
  const double v = (20.0 * std::log10(static_cast<double>(magnitude)) - kPeakFloorDb) / kPeakSpanDb;
  return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

double peak_db(double value) noexcept { return kPeakFloorDb + kPeakSpanDb * value; }

bool is_param(vst3::ParamID id) noexcept { return id == kGainId || id == kPanId || id == kPeakId; }

bool is_read_only(vst3::ParamID id) noexcept { return id == kPeakId; }

bool describe(vst3::ParamID id, vst3::ParameterInfo& info) noexcept {
  if (!is_param(id)) return false;
  const char* title = id == kGainId ? "Gain" : id == kPanId ? "Pan" : "Peak";
  info.id = id;
  copy_text(title, info.title, 128);
  copy_text(title, info.shortTitle, 128);
  copy_text(id == kPanId ? "" : "dB", info.units, 128);
  info.stepCount = 0;
  info.defaultNormalizedValue = id == kGainId ? kGainDefault : id == kPanId ? kPanDefault : 0.0;
  info.unitId = 0;
  // A host offers no automation lane and no edit for a read-only parameter.
  info.flags = is_read_only(id) ? vst3::kIsReadOnly : vst3::kCanAutomate;
  return true;
}

double plain_of(vst3::ParamID id, double value) noexcept {
  // NaN falls back to 0, the low end of the range, so a Gain of NaN reads as -60 dB.
  const double v = normalized(value).value_or(0.0);
  if (id == kGainId) return gain_db(v);
  if (id == kPanId) return (v * 2.0 - 1.0) * 100.0;
  if (id == kPeakId) return peak_db(v);
  return v;
}

double normalized_of(vst3::ParamID id, double plain) noexcept {
  // An id that matches none of the cases is treated as already normalised and is only clamped. For
  // Gain, -6 dB gives 54 / 72 = 0.75.
  double v = plain;
  if (id == kGainId) v = (plain - kGainMinDb) / kGainSpanDb;
  if (id == kPanId) v = (plain / 100.0 + 1.0) / 2.0;
  if (id == kPeakId) v = (plain - kPeakFloorDb) / kPeakSpanDb;
  return normalized(v).value_or(0.0);
}

std::string text_of(vst3::ParamID id, double value) {
  char buffer[32];
  if (id == kGainId || id == kPeakId) {
    const double v = normalized(value).value_or(0.0);
    // The bottom of the meter stands for everything quieter, not for -60 dB exactly.
    if (id == kPeakId && v == 0.0) return "<-60 dB";
    std::snprintf(buffer, sizeof buffer, "%+.1f dB", id == kGainId ? gain_db(v) : peak_db(v));
    const std::string text = buffer;
    // Rounding to one decimal can leave a signed zero, for example -0.04 dB printed as "-0.0 dB";
    // both signs become the plain "0.0 dB".
    return text == "+0.0 dB" || text == "-0.0 dB" ? "0.0 dB" : text;
  }
  if (id == kPanId) {
    // Rounded before the side is chosen, so a value just off centre such as 0.502 (0.4 percent)
    // shows "C" and not "R0".
    const long percent = std::lround(plain_of(kPanId, value));
    if (percent == 0) return "C";
    std::snprintf(buffer, sizeof buffer, "%c%ld", percent < 0 ? 'L' : 'R', percent < 0 ? -percent : percent);
    return buffer;
  }
  return {};
}

std::optional<double> value_of(vst3::ParamID id, std::string_view text) {
  text = trim(text);
  // text_of writes this for an empty meter, and number() could not read it because of the "<".
  if (id == kPeakId && text == "<-60 dB") return 0.0;
  if (id == kGainId || id == kPeakId) {
    // Any space left between number and unit is trimmed by number(), so "-6 dB" and "-6dB" read
    // alike.
    if (ends_with_unit(text, "db")) text.remove_suffix(2);
    const auto db = number(text);
    if (!db) return std::nullopt;
    return normalized_of(id, *db);
  }
  if (id == kPanId) {
    if (text == "C" || text == "c") return kPanDefault;
    const char side = text.empty() ? '\0' : text.front();
    if (side == 'L' || side == 'l' || side == 'R' || side == 'r') {
      const double sign = side == 'L' || side == 'l' ? -1.0 : 1.0;
      text.remove_prefix(1);
      const auto amount = number(text);
      // The letter already gives the direction, so a signed amount such as "L-40" is refused
      // instead of flipping to the right. "L40" becomes -40 and then 0.3.
      if (!amount || *amount < 0.0) return std::nullopt;
      return normalized_of(kPanId, sign * *amount);
    }
    const auto plain = number(text);
    if (!plain) return std::nullopt;
    return normalized_of(kPanId, *plain);
  }
  return std::nullopt;
}

}  // namespace tidewell_gain
