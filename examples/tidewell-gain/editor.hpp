#pragma once
// The controller's editor view. Not written yet: until it is, the effect has no window of its own and
// createView("editor") gives null.

#include "vst3/view.hpp"

namespace tidewell_gain {

class Controller;

// A new view for the controller with one reference owned by the caller, or null. The host's main thread.
vst3::IPlugView* create_editor(Controller& controller) noexcept;

}  // namespace tidewell_gain
