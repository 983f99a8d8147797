#pragma once
// The seam between the controller and its editor: createView("editor") asks here for a new view.

#include "vst3/view.hpp"

namespace tidewell_gain {

class Controller;

// A new editor view on the controller with one reference owned by the caller; null when memory is
// exhausted. The host's main thread.
vst3::IPlugView* create_editor(Controller& controller) noexcept;

}  // namespace tidewell_gain
