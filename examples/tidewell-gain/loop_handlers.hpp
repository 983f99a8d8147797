#pragma once
// The two small objects the editor registers with the host's run loop: one wakes it when its X connection
// has data, one on a steady timer. Each points back at the View without owning it; the view drops that
// pointer (forget) before it lets go of them.

#include "object.hpp"

namespace tidewell_gain {

class View;

// EventHandler: calls the view when its X descriptor is readable. Owned by the view (one reference) and
// by the run loop while registered.
class EventHandler final : public Object<EventHandler, vst3::Linux::IEventHandler> {
 public:
  explicit EventHandler(View* view) noexcept : view_(view) {}

  // The host's main thread. Safe when the view unregisters it, or is removed and released, inside the call.
  void onFDIsSet(vst3::Linux::FileDescriptor fd) noexcept override;

  // The host's main thread: no further call reaches the view.
  void forget() noexcept { view_ = nullptr; }

 private:
  friend class Object<EventHandler, vst3::Linux::IEventHandler>;
  ~EventHandler() = default;

  View* view_;
};

// TimerHandler: calls the view on every tick of the timer it was registered with. Owned like EventHandler.
class TimerHandler final : public Object<TimerHandler, vst3::Linux::ITimerHandler> {
 public:
  explicit TimerHandler(View* view) noexcept : view_(view) {}

  // The host's main thread. Safe in the same ways as EventHandler::onFDIsSet.
  void onTimer() noexcept override;

  void forget() noexcept { view_ = nullptr; }

 private:
  friend class Object<TimerHandler, vst3::Linux::ITimerHandler>;
  ~TimerHandler() = default;

  View* view_;
};

}  // namespace tidewell_gain
