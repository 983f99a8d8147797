#pragma once
// The controller's parameter calls, as the parameters extension needs them. Main thread only, as
// VST 3 asks of controller calls; the serving thread reaches them through requests.hpp.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "proto/parameter.hpp"
#include "vst3/component.hpp"

namespace tidewell_vsthost::helper::controller {

// Main thread: every parameter in the controller's order, with its current value and that value's
// text. An index the controller will not describe is left out; no controller, no parameters.
std::vector<Parameter> list_parameters(vst3::IEditController* controller);

// Main thread: the ids alone, in the controller's order.
std::vector<vst3::ParamID> parameter_ids(vst3::IEditController* controller);

// Main thread: the controller's own text of a normalized value of the parameter; an error text when
// it will not write one.
std::expected<std::string, std::string> text_of_value(vst3::IEditController& controller, vst3::ParamID id,
                                                      double value);

// Main thread: the normalized value the controller reads from a text; an error text when it cannot
// read it, or reads something outside 0..1.
std::expected<double, std::string> value_of_text(vst3::IEditController& controller, vst3::ParamID id,
                                                 std::string_view text);

}  // namespace tidewell_vsthost::helper::controller
