// The controller's parameter calls: ParameterInfo and value texts through the controller, UTF-16 in
// and out. A plug-in writes into our buffers, so each starts zeroed and is read no further than its end.

#include "helper/controller/controller_calls.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "utf8/utf16.hpp"

namespace tidewell_vsthost::helper::controller {
namespace {

constexpr std::size_t STRING128 = 128;

std::string text_of(const vst3::String128& units) { return utf8::from_utf16(std::u16string_view(units, STRING128)); }

// The flags of ParameterInfo.
constexpr vst3::int32 CAN_AUTOMATE = 1;
constexpr vst3::int32 IS_READ_ONLY = 2;
constexpr vst3::int32 IS_WRAP_AROUND = 4;
constexpr vst3::int32 IS_LIST = 8;
constexpr vst3::int32 IS_HIDDEN = 16;
constexpr vst3::int32 IS_PROGRAM_CHANGE = 0x8000;
constexpr vst3::int32 IS_BYPASS = 0x10000;

// Main thread: the count, never negative.
vst3::int32 count_of(vst3::IEditController* controller) {
  return controller == nullptr ? 0 : std::max<vst3::int32>(controller->getParameterCount(), 0);
}

}  // namespace

std::vector<Parameter> list_parameters(vst3::IEditController* controller) {
  std::vector<Parameter> list;
  const vst3::int32 count = count_of(controller);
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::ParameterInfo info{};
    if (controller->getParameterInfo(i, &info) != vst3::kResultOk) continue;
    Parameter p;
    p.id = info.id;
    p.title = text_of(info.title);
    p.short_title = text_of(info.shortTitle);
    p.units = text_of(info.units);
    p.steps = info.stepCount;
    p.default_value = info.defaultNormalizedValue;
    p.unit = info.unitId;
    p.can_automate = (info.flags & CAN_AUTOMATE) != 0;
    p.read_only = (info.flags & IS_READ_ONLY) != 0;
    p.wraps = (info.flags & IS_WRAP_AROUND) != 0;
    p.is_list = (info.flags & IS_LIST) != 0;
    p.hidden = (info.flags & IS_HIDDEN) != 0;
    p.program_change = (info.flags & IS_PROGRAM_CHANGE) != 0;
    p.bypass = (info.flags & IS_BYPASS) != 0;
    p.value = controller->getParamNormalized(info.id);
    // A value without a text of its own still lists; its text is then empty.
    if (auto text = text_of_value(*controller, info.id, p.value)) p.text = std::move(*text);
    list.push_back(std::move(p));
  }
  return list;
}

std::vector<vst3::ParamID> parameter_ids(vst3::IEditController* controller) {
  std::vector<vst3::ParamID> ids;
  const vst3::int32 count = count_of(controller);
  ids.reserve(static_cast<std::size_t>(count));
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::ParameterInfo info{};
    if (controller->getParameterInfo(i, &info) == vst3::kResultOk) ids.push_back(info.id);
  }
  return ids;
}

std::expected<std::string, std::string> text_of_value(vst3::IEditController& controller, vst3::ParamID id,
                                                      double value) {
  vst3::String128 text{};
  if (controller.getParamStringByValue(id, value, text) != vst3::kResultOk) {
    return std::unexpected("it can't write that value as text");
  }
  return text_of(text);
}

std::expected<double, std::string> value_of_text(vst3::IEditController& controller, vst3::ParamID id,
                                                 std::string_view text) {
  // Plug-ins copy the text into buffers of their own of String128's size: one unit stays for the NUL.
  const auto units = utf8::to_utf16(text, STRING128 - 1);
  if (!units) return std::unexpected("that text is too long");
  vst3::String128 buffer{};
  std::copy(units->begin(), units->end(), buffer);
  vst3::ParamValue value = -1.0;
  if (controller.getParamValueByString(id, buffer, &value) != vst3::kResultOk) {
    return std::unexpected("it can't read that text as a value");
  }
  if (!(value >= 0.0 && value <= 1.0)) return std::unexpected("it read that text as a value outside 0 to 1");
  return value;
}

}  // namespace tidewell_vsthost::helper::controller
