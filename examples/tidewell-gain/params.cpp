#include "params.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text.hpp"

namespace tidewell_gain {
namespace {

constexpr double kGainSpanDb = kGainMaxDb - kGainMinDb;

std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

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
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> normalized(double value) noexcept {
  if (std::isnan(value)) return std::nullopt;
  return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

double gain_db(double value) noexcept { return kGainMinDb + kGainSpanDb * value; }

double gain_factor(double value) noexcept { return std::pow(10.0, gain_db(value) / 20.0); }

double pan_left(double value) noexcept { return value <= 0.5 ? 1.0 : 2.0 * (1.0 - value); }

double pan_right(double value) noexcept { return value >= 0.5 ? 1.0 : 2.0 * value; }

bool is_param(vst3::ParamID id) noexcept { return id == kGainId || id == kPanId; }

bool describe(vst3::int32 index, vst3::ParameterInfo& info) noexcept {
  if (index != 0 && index != 1) return false;
  const bool gain = index == 0;
  info.id = gain ? kGainId : kPanId;
  copy_text(gain ? "Gain" : "Pan", info.title, 128);
  copy_text(gain ? "Gain" : "Pan", info.shortTitle, 128);
  copy_text(gain ? "dB" : "", info.units, 128);
  info.stepCount = 0;
  info.defaultNormalizedValue = gain ? kGainDefault : kPanDefault;
  info.unitId = 0;
  info.flags = vst3::kCanAutomate;
  return true;
}

double plain_of(vst3::ParamID id, double value) noexcept {
  const double v = normalized(value).value_or(0.0);
  return id == kGainId ? gain_db(v) : id == kPanId ? (v * 2.0 - 1.0) * 100.0 : v;
}

double normalized_of(vst3::ParamID id, double plain) noexcept {
  const double v = id == kGainId ? (plain - kGainMinDb) / kGainSpanDb : id == kPanId ? (plain / 100.0 + 1.0) / 2.0 : plain;
  return normalized(v).value_or(0.0);
}

std::string text_of(vst3::ParamID id, double value) {
  char buffer[32];
  if (id == kGainId) {
    const double db = gain_db(normalized(value).value_or(0.0));
    std::snprintf(buffer, sizeof buffer, "%+.1f dB", db);
    const std::string text = buffer;
    return text == "+0.0 dB" || text == "-0.0 dB" ? "0.0 dB" : text;
  }
  if (id == kPanId) {
    const long percent = std::lround(plain_of(kPanId, value));
    if (percent == 0) return "C";
    std::snprintf(buffer, sizeof buffer, "%c%ld", percent < 0 ? 'L' : 'R', percent < 0 ? -percent : percent);
    return buffer;
  }
  return {};
}

std::optional<double> value_of(vst3::ParamID id, std::string_view text) {
  text = trim(text);
  if (id == kGainId) {
    if (ends_with_unit(text, "db")) text.remove_suffix(2);
    const auto db = number(text);
    if (!db) return std::nullopt;
    return normalized_of(kGainId, *db);
  }
  if (id == kPanId) {
    if (text == "C" || text == "c") return kPanDefault;
    const char side = text.empty() ? '\0' : text.front();
    if (side == 'L' || side == 'l' || side == 'R' || side == 'r') {
      const double sign = side == 'L' || side == 'l' ? -1.0 : 1.0;
      text.remove_prefix(1);
      const auto amount = number(text);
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
