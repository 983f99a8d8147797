#include "loop_handlers.hpp"

#include "view.hpp"

namespace tidewell_gain {

// Both callbacks hold a reference on themselves and on the view for the length of the call: the view
// may be removed inside it (the host closing the editor from an edit it was told of), which unregisters
// this handler and drops the last outside references to both.

void EventHandler::onFDIsSet(vst3::Linux::FileDescriptor) noexcept {
  const auto self = retain(this);
  if (view_ == nullptr) return;
  const auto view = retain(view_);
  view->on_descriptor();
}

void TimerHandler::onTimer() noexcept {
  const auto self = retain(this);
  if (view_ == nullptr) return;
  const auto view = retain(view_);
  view->on_timer();
}

}  // namespace tidewell_gain
