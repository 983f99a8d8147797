/*
 * Ties the host's view calls and run loop to the X surface and the controller's values. Attaching
 * registers a descriptor handler and, if possible, a timer; their callbacks lead to pump, which
 * drains the input and then paints at most once if something is marked dirty. A drag sets the
 * controller's value and reports it to the host between beginEdit and endEdit. Calls to the host
 * can re-enter the view and even remove it, so state is settled before such a call or tested again
 * after it.
 */
#include "view.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "controller.hpp"
#include "meter.hpp"

namespace tidewell_gain {

using namespace vst3;

namespace {

// How often the timer looks for values changed from outside the editor (the host, a loaded state).
constexpr Linux::TimerInterval kTimerMs = 33;

// A view edge difference brought into the sizes an X window can have.
int extent(int32 from, int32 to) noexcept {
  // Widened to 64 bits because the difference of two int32 edges can overflow. Edges 100 and 500
  // give 400; equal or reversed edges give 1.
  const std::int64_t d = std::int64_t{to} - from;
  return d < 1 ? 1 : d > 32767 ? 32767 : static_cast<int>(d);
}

}  // namespace

View::View(Controller& controller) noexcept : controller_(retain(&controller)) {
  for (const ParamID id : controller.variant().params) {
    // Read-only parameters get no bar, and the bound keeps the ids inside the array. The variant's
    // order becomes the order on screen.
    if (!is_read_only(id) && bar_count_ < kMaxBars) bar_ids_[bar_count_++] = id;
  }
}

View::~View() { detach(); }

tresult View::isPlatformTypeSupported(FIDString type) noexcept {
  if (type == nullptr) return kInvalidArgument;
  return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
}

tresult View::attached(void* parent, FIDString type) noexcept {
  if (parent == nullptr || type == nullptr) return kInvalidArgument;
  if (std::strcmp(type, kPlatformTypeX11EmbedWindowID) != 0) return kResultFalse;
  if (surface_) return kResultFalse;  // already attached
  if (!frame_) return kResultFalse;
  // The run loop is obtained from the frame, so setFrame must come before attached.
  auto loop = frame_.query<Linux::IRunLoop>();
  if (!loop) return kResultFalse;

  // The parent is the X window id itself, carried in the pointer's value.
  auto surface = Surface::open(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)), width_, height_);
  if (!surface) return kResultFalse;
  auto events = make<EventHandler>(this);
  if (!events) return kResultFalse;
  if (loop->registerEventHandler(events.get(), surface->descriptor()) != kResultOk) {
    events->forget();
    return kResultFalse;
  }
  // Without the timer the editor still works; it only misses values changed from outside until its next event.
  auto timer = make<TimerHandler>(this);
  if (timer && loop->registerTimer(timer.get(), kTimerMs) != kResultOk) {
    timer->forget();
    timer.reset();
  }

  // Members are set only after the required steps have succeeded; a failure above leaves the view
  // detached, with the surface closed by its local owner.
  run_loop_ = std::move(loop);
  events_ = std::move(events);
  timer_ = std::move(timer);
  surface_ = std::move(surface);
  // Marked dirty so that pump draws the first picture at once instead of waiting for a callback.
  dirty_ = true;
  pump();
  return kResultOk;
}

tresult View::removed() noexcept {
  if (!surface_) return kResultFalse;
  detach();
  return kResultOk;
}

void View::detach() noexcept {
  // The drag ends first, so that the host gets the endEdit belonging to its beginEdit even when
  // the view is removed in mid-drag.
  if (dragging_) end_drag();
  // Moving the members into locals empties them before the host is called, so a nested detach
  // finds nothing to unregister a second time.
  const auto loop = std::move(run_loop_);
  if (const auto events = std::move(events_)) {
    events->forget();
    if (loop) loop->unregisterEventHandler(events.get());
  }
  if (const auto timer = std::move(timer_)) {
    timer->forget();
    if (loop) loop->unregisterTimer(timer.get());
  }
  // The connection is closed only after its descriptor has been unregistered, so the run loop is
  // not left watching a closed one.
  surface_.reset();
  dirty_ = false;
}

tresult View::onWheel(float) noexcept { return kResultFalse; }

tresult View::onKeyDown(char16 key, int16, int16) noexcept {
  if (key != u' ') return kResultFalse;
  toggle_size();
  return kResultTrue;
}

tresult View::onKeyUp(char16, int16, int16) noexcept { return kResultFalse; }

tresult View::getSize(ViewRect* size) noexcept {
  if (size == nullptr) return kInvalidArgument;
  *size = ViewRect{0, 0, width_, height_};
  return kResultOk;
}

tresult View::onSize(ViewRect* new_size) noexcept {
  if (new_size == nullptr) return kInvalidArgument;
  // While detached the size is just remembered, and the next attached opens the surface with it.
  width_ = extent(new_size->left, new_size->right);
  height_ = extent(new_size->top, new_size->bottom);
  if (surface_) {
    surface_->resize(width_, height_);
    dirty_ = true;
    pump();
  }
  return kResultOk;
}

tresult View::onFocus(TBool) noexcept { return kResultOk; }

tresult View::setFrame(IPlugFrame* frame) noexcept {
  frame_ = retain(frame);
  return kResultOk;
}

tresult View::canResize() noexcept { return kResultFalse; }

tresult View::checkSizeConstraint(ViewRect* rect) noexcept {
  if (rect == nullptr) return kInvalidArgument;
  // Whatever size is proposed, the answer is the current one at the proposed top left corner: with
  // a width of 400, a left edge of 10 gives a right edge of 410.
  rect->right = rect->left + width_;
  rect->bottom = rect->top + height_;
  return kResultOk;
}

void View::on_descriptor() noexcept { pump(); }

void View::on_timer() noexcept {
  if (!surface_) return;
  // Compares with what the last paint showed, so an unchanged picture is not redrawn on each tick.
  if (current() != shown_) dirty_ = true;
  // Also catches events that Xlib read into its queue outside a descriptor callback.
  pump();
}

void View::pump() noexcept {
  // Any call into the host below may remove the view: the surface is looked at afresh each time.
  while (surface_) {
    const auto input = surface_->next();
    if (!input) break;
    handle(*input);
  }
  // Painting waits until the queue is empty, so a burst of pointer moves costs one repaint.
  if (surface_ && dirty_) paint();
}

void View::handle(const Input& input) noexcept {
  switch (input.kind) {
    case Input::Kind::exposed:
      dirty_ = true;
      break;
    case Input::Kind::resized:
      width_ = input.x;
      height_ = input.y;
      dirty_ = true;
      break;
    case Input::Kind::gone:
      // The surface itself stays until the host calls removed; its paint does nothing from here
      // on.
      if (dragging_) end_drag();
      break;
    case Input::Kind::press: {
      // Uses the same layout function as the painting, so that the areas that react match what is
      // drawn.
      const Layout layout = layout_for(width_, height_, bar_count_);
      if (layout.toggle.contains(input.x, input.y)) {
        toggle_size();
        break;
      }
      // Only the bars take presses; the Peak strip is no control.
      for (int i = 0; i < bar_count_; ++i) {
        if (on_bar(layout.bars[i], input.x, input.y)) {
          begin_drag(bar_ids_[i], input.x);
          break;
        }
      }
      break;
    }
    case Input::Kind::motion:
      if (dragging_) drag_to(input.x, false);
      break;
    case Input::Kind::release:
      // The pointer may have moved since the last motion event, so the release position is applied
      // first. That reports to the host, which may remove the view and end the drag; hence the
      // second test.
      if (dragging_) drag_to(input.x, false);
      if (dragging_) end_drag();
      break;
    case Input::Kind::toggle:
      toggle_size();
      break;
  }
}

void View::begin_drag(ParamID id, int x) noexcept {
  if (dragging_) end_drag();
  dragging_ = id;
  // Kept for the whole gesture, so that beginEdit, performEdit and endEdit reach the same handler
  // even if the controller is given another meanwhile.
  gesture_handler_ = controller_->component_handler();
  dirty_ = true;
  if (const auto handler = gesture_handler_.share()) handler->beginEdit(id);
  // The host may have removed the view inside beginEdit, which ends the drag.
  if (dragging_ == id) drag_to(x, true);
}

void View::drag_to(int x, bool always) noexcept {
  // Callers must have checked that a drag is under way; reading an empty dragging_ is undefined.
  const ParamID id = *dragging_;
  const double value = value_at(layout_for(width_, height_, bar_count_).bars[bar_of(id)], x);
  // A move along the bar's height changes nothing and is no edit.
  if (!always && value == controller_->getParamNormalized(id)) return;
  // The controller gets the value before the host hears of it, so a host that asks back during
  // performEdit finds the new one.
  controller_->setParamNormalized(id, value);
  dirty_ = true;
  if (const auto handler = gesture_handler_.share()) handler->performEdit(id, value);
}

void View::end_drag() noexcept {
  const ParamID id = *dragging_;
  // The drag is cleared before the host is called, so that a removal from inside endEdit does not
  // end it twice.
  dragging_.reset();
  const auto handler = std::move(gesture_handler_);
  dirty_ = true;
  if (handler) handler->endEdit(id);
}

void View::toggle_size() noexcept {
  const auto frame = frame_.share();
  if (!frame) return;
  // Any height from kTallHeight up counts as tall and switches to compact. Width and height stay
  // as they are until onSize arrives, so a refusal needs no undoing.
  ViewRect wanted{0, 0, width_, height_ >= kTallHeight ? kCompactHeight : kTallHeight};
  frame->resizeView(this, &wanted);  // a host that agrees calls onSize, which repaints
}

void View::paint() noexcept {
  // One snapshot serves the whole picture and is stored in shown_ afterwards, so that a later
  // change is noticed by the timer. The surface must exist; pump tests that.
  const Shown values = current();
  const bool tall = height_ >= kTallHeight;
  Scene scene;
  scene.width = width_;
  scene.height = height_;
  scene.title = controller_->variant().name;
  scene.bar_count = bar_count_;
  for (int i = 0; i < bar_count_; ++i) {
    const ParamID id = bar_ids_[i];
    const bool gain = id == kGainId;
    // Every bar other than Gain is shown as Pan, so a further adjustable parameter needs its own
    // case here.
    const double value = gain ? values.gain : values.pan;
    scene.bars[i] = BarScene{gain ? "Gain" : "Pan", value, text_of(id, value), !gain, dragging_ == id};
  }
  scene.meter = MeterScene{"Peak", values.peak, text_of(kPeakId, values.peak), values.peak >= 1.0};
  scene.toggle = tall ? "less" : "more";
  if (tall) {
    char line[96];
    // The side factors are shown only where the variant lists Pan; in mono the amplitude stands
    // alone.
    if (lists(controller_->variant(), kPanId)) {
      std::snprintf(line, sizeof line, "Amplitude x%.3f   left x%.2f   right x%.2f", gain_factor(values.gain),
                    pan_left(values.pan), pan_right(values.pan));
    } else {
      std::snprintf(line, sizeof line, "Amplitude x%.3f", gain_factor(values.gain));
    }
    scene.notes.emplace_back(line);
    scene.notes.emplace_back("Click or drag a bar to set its value.");
    std::snprintf(line, sizeof line, "Peak: loudest output sample, falls %.0f dB/s.", kPeakFallDbPerSecond);
    scene.notes.emplace_back(line);
    scene.notes.emplace_back("Space or the box above switches the size.");
  }
  surface_->paint(scene);
  shown_ = values;
  dirty_ = false;
}

// Peak is part of the comparison too, so the timer repaints while the meter moves.
View::Shown View::current() const noexcept {
  return Shown{controller_->getParamNormalized(kGainId), controller_->getParamNormalized(kPanId),
               controller_->getParamNormalized(kPeakId)};
}

int View::bar_of(ParamID id) const noexcept {
  for (int i = 0; i < bar_count_; ++i) {
    if (bar_ids_[i] == id) return i;
  }
  // Not reached by a drag, whose id was taken from bar_ids_; it just keeps the result a valid
  // index.
  return 0;
}

}  // namespace tidewell_gain
