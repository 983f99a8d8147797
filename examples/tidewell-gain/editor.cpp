/*
 * Builds the view here, so the controller's source needs no View definition.
 */
#include "editor.hpp"

#include "view.hpp"

namespace tidewell_gain {

vst3::IPlugView* create_editor(Controller& controller) noexcept { return make<View>(controller).detach(); }

}  // namespace tidewell_gain
