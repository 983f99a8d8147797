#pragma once
// View: the effect's editor on Linux, an X11 child window embedded in the host's window, showing one bar
// per editable parameter that the user clicks or drags to edit it, and the Peak strip, which only shows.
// Owns one reference on its controller, on the frame, on the host's run loop and on its two loop handlers,
// and (while attached) its Surface; the host owns the view. Every call on it comes from the host's main
// thread.

#include <memory>
#include <optional>

#include "loop_handlers.hpp"
#include "params.hpp"
#include "surface.hpp"

namespace tidewell_gain {

class Controller;

class View final : public Object<View, vst3::IPlugView> {
 public:
  explicit View(Controller& controller) noexcept;

  // The only platform type: "X11EmbedWindowID".
  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) noexcept override;
  // Needs a frame that answers the Linux run loop; refuses (kResultFalse) without one, since the editor
  // would never receive an event.
  vst3::tresult attached(void* parent, vst3::FIDString type) noexcept override;
  vst3::tresult removed() noexcept override;
  vst3::tresult onWheel(float distance) noexcept override;
  // Space toggles the size, as in the window itself; other keys are left to the host.
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) noexcept override;
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) noexcept override;
  vst3::tresult getSize(vst3::ViewRect* size) noexcept override;
  vst3::tresult onSize(vst3::ViewRect* newSize) noexcept override;
  vst3::tresult onFocus(vst3::TBool state) noexcept override;
  vst3::tresult setFrame(vst3::IPlugFrame* frame) noexcept override;
  // kResultFalse: the user cannot drag the window's size; the view changes it only through resizeView.
  vst3::tresult canResize() noexcept override;
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) noexcept override;

  // Called by the loop handlers on the host's main thread.
  void on_descriptor() noexcept;
  void on_timer() noexcept;

 private:
  friend class Object<View, vst3::IPlugView>;
  ~View();

  // Ends a drag, unregisters from the run loop and closes the surface; shared by removed() and the
  // destructor (a host may release an attached view without removing it).
  void detach() noexcept;
  // Handles every input waiting on the connection, then paints if anything changed.
  void pump() noexcept;
  void handle(const Input& input) noexcept;
  void begin_drag(vst3::ParamID id, int x) noexcept;
  void drag_to(int x, bool always) noexcept;
  void end_drag() noexcept;
  // Asks the frame for the other of the two sizes; the host answers with onSize.
  void toggle_size() noexcept;
  void paint() noexcept;

  // The controller's values of everything the view shows; a plain value.
  struct Shown {
    double gain = kGainDefault;
    double pan = kPanDefault;
    double peak = 0.0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  Shown current() const noexcept;
  int bar_of(vst3::ParamID id) const noexcept;

  vst3::Ref<Controller> controller_;
  vst3::Ref<vst3::IPlugFrame> frame_;
  vst3::Ref<vst3::Linux::IRunLoop> run_loop_;
  vst3::Ref<EventHandler> events_;
  vst3::Ref<TimerHandler> timer_;
  std::unique_ptr<Surface> surface_;
  int width_ = kViewWidth;
  int height_ = kCompactHeight;
  bool dirty_ = false;
  // The editable parameters of the controller, one bar each, in its order (Peak is shown, not edited).
  vst3::ParamID bar_ids_[kMaxBars] = {};
  int bar_count_ = 0;
  Shown shown_;  // the values of the last paint; the timer repaints when the controller's differ
  // The drag in progress: its parameter, and the handler its beginEdit went to (its endEdit goes there too).
  std::optional<vst3::ParamID> dragging_;
  vst3::Ref<vst3::IComponentHandler> gesture_handler_;
};

}  // namespace tidewell_gain
