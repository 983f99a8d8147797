#include "editor.hpp"

namespace tidewell_gain {

vst3::IPlugView* create_editor(Controller&) noexcept { return nullptr; }

}  // namespace tidewell_gain
