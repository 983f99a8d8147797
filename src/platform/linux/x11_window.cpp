// The editor's top-level window on Linux: an Xlib window whose content is the window itself, so its
// id is the parent a plug-in view embeds into.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/x11_errors.hpp"
#include "platform/linux/x11_screen.hpp"
#include "platform/main_queue.hpp"
#include "platform/threads.hpp"
#include "platform/window.hpp"
#include "vst3/types.hpp"

namespace tidewell_vsthost::platform {

// Window::State: one X window and what we know of it; the holds are counted here. Made by
// Window::create, freed on the main thread when the last hold goes.
// The count lives in the object, not in a std::shared_ptr, because a Window is a plain State pointer
// on both platforms (window.hpp): on macOS it is the NSWindow itself, and each hold is a retain of it.
// Counting holds in State makes the X window behave the same way, one hold per Window.
struct Window::State final : x11::WindowEvents {
  State(x11::Screen& on, ::Window made, int w, int h, bool user_resizable)
      : screen(on), id(made), resizable(user_resizable), width(w), height(h) {}

  std::atomic<std::int64_t> holds{1};
  x11::Screen& screen;
  const ::Window id;
  const bool resizable;
  // Main thread only from here on.
  int width;
  int height;
  int x = 0;
  int y = 0;
  bool placed = false;
  // Serial of our latest resize request: configure events older than it are not a user's doing.
  unsigned long resize_serial = 0;
  ResizeHandler on_resize;

  void closed() override;
  void configured(const XConfigureEvent& event) override;
  void write_size_hints();
  void resize(int w, int h);
  // Main thread: the connection to make requests on; null once it was lost, when nothing is asked
  // of the X server any more.
  Display* live() const noexcept { return screen.gone() ? nullptr : screen.display(); }
};

namespace {


// The window most recently shown; activate_application brings it forward. Main thread only.
Window::State* last_shown = nullptr;

// X sizes are 16-bit and at least 1; anything else a plug-in asks for is brought into that range.
int pixels(double value) {
  if (!(value >= 1.0)) return 1;  // also NaN
  if (value >= 32767.0) return 32767;
  return static_cast<int>(std::lround(value));
}

// Main thread: the last hold has gone; the X window goes with its State.
void destroy(std::unique_ptr<Window::State> state) {
  if (last_shown == state.get()) last_shown = nullptr;
  state->screen.forget(state->id);
  Display* display = state->live();
  if (display == nullptr) return;  // it went with the X server
  XDestroyWindow(display, state->id);
  XFlush(display);
}

// The title as ICCCM's WM_NAME wants it: Latin-1 text when the name fits, else the UTF-8 bytes.
bool latin1_of(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      i += 1;
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      const unsigned code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      out.push_back(static_cast<char>(static_cast<unsigned char>(code)));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

void set_text_property(Display* display, ::Window id, Atom property, Atom type, std::string_view bytes) {
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), std::numeric_limits<int>::max() / 4));
  XChangeProperty(display, id, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), length);
}

}  // namespace

const char* view_type() noexcept { return vst3::kPlatformTypeX11EmbedWindowID; }

bool open_screen() { return x11::Screen::get() != nullptr; }

bool screen_lost() { return x11::Screen::lost(); }

void on_screen_lost(std::function<void()> handler) { x11::Screen::on_lost(std::move(handler)); }

void guard_window_system_errors() { x11::install_error_handlers(); }

void activate_application() {
  x11::Screen* screen = x11::Screen::get();
  if (screen == nullptr || last_shown == nullptr || !screen->window_manager_running()) return;
  // Without a window manager the window was already raised and focused when shown.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = last_shown->id;
  event.xclient.message_type = screen->atoms().net_active_window;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // the request comes from an application
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(screen->display(), screen->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(screen->display());
}

Window Window::create(double width, double height, bool resizable) {
  x11::Screen* screen = x11::Screen::get();
  if (screen == nullptr) std::abort();  // callers open the screen first
  Display* display = screen->display();
  const int w = pixels(width);
  const int h = pixels(height);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen->number());
  attributes.event_mask = StructureNotifyMask;
  const ::Window id = XCreateWindow(display, screen->root(), 0, 0, static_cast<unsigned>(w),
                                    static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWBackPixel | CWEventMask, &attributes);
  Atom protocols[] = {screen->atoms().wm_delete_window};
  XSetWMProtocols(display, id, protocols, 1);
  auto state = std::make_unique<State>(*screen, id, w, h, resizable);  // its count starts at this one hold
  state->write_size_hints();
  screen->watch(id, *state);
  // A round trip, not just a flush: the server orders requests only within one connection, and a
  // plug-in handed this id may use it at once on a connection of its own (reparenting its editor
  // into it inside attached). Only once the server has made the window is the id safe to give out.
  XSync(display, False);
  return Window(state.release());
}

void Window::Release::operator()(State* state) const noexcept {
  if (state->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::unique_ptr<State> last(state);  // the last hold: the State is ours alone to free
  if (is_main_thread()) {
    destroy(std::move(last));
  } else {
    dispatch_async([last = std::move(last)]() mutable { destroy(std::move(last)); });
  }
}

Window Window::share() const noexcept {
  if (state_ != nullptr) state_->holds.fetch_add(1, std::memory_order_relaxed);
  return Window(state_.get());
}

void Window::set_title(std::string_view utf8) {
  Display* display = state_ != nullptr ? state_->live() : nullptr;
  if (display == nullptr) return;
  const auto& atoms = state_->screen.atoms();
  set_text_property(display, state_->id, atoms.net_wm_name, atoms.utf8_string, utf8);
  std::string latin1;
  if (latin1_of(utf8, latin1)) {
    set_text_property(display, state_->id, XA_WM_NAME, XA_STRING, latin1);
  } else {
    set_text_property(display, state_->id, XA_WM_NAME, atoms.utf8_string, utf8);
  }
  XFlush(display);
}

void Window::center() {
  Display* display = state_ != nullptr ? state_->live() : nullptr;
  if (display == nullptr) return;
  const int number = state_->screen.number();
  state_->x = std::max(0, (DisplayWidth(display, number) - state_->width) / 2);
  state_->y = std::max(0, (DisplayHeight(display, number) - state_->height) / 2);
  state_->placed = true;
  state_->write_size_hints();
  XMoveWindow(display, state_->id, state_->x, state_->y);
  XFlush(display);
}

std::pair<double, double> Window::content_size() const noexcept {
  if (state_ == nullptr) return {0.0, 0.0};
  return {static_cast<double>(state_->width), static_cast<double>(state_->height)};
}

void* Window::content() const noexcept {
  Display* display = state_ != nullptr ? state_->live() : nullptr;
  if (display == nullptr) return nullptr;
  // The id goes to plug-in code next: a round trip first, so that whatever we asked of the window
  // (title, place, size) is done before any other connection looks at it or watches it.
  XSync(display, False);
  if (state_->screen.gone()) return nullptr;  // the round trip found the X server gone
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(state_->id));
}

void Window::show() {
  Display* display = state_ != nullptr ? state_->live() : nullptr;
  if (display == nullptr) return;
  XMapRaised(display, state_->id);
  // A window manager gives the focus itself (activate_application asks it to); without one the
  // window is viewable as soon as the map is processed, and focus can be set directly.
  if (!state_->screen.window_manager_running()) XSetInputFocus(display, state_->id, RevertToParent, CurrentTime);
  last_shown = state_.get();
  XFlush(display);
}

void Window::hide() {
  Display* display = state_ != nullptr ? state_->live() : nullptr;
  if (display == nullptr) return;
  // Withdrawing (unmap plus the note to the window manager) keeps the window for the next show.
  XWithdrawWindow(display, state_->id, state_->screen.number());
  XFlush(display);
}

void Window::resize(double width, double height) {
  if (state_ == nullptr) return;
  if (is_main_thread()) {
    state_->resize(pixels(width), pixels(height));
    return;
  }
  dispatch_async([window = share(), w = pixels(width), h = pixels(height)] { window.state_->resize(w, h); });
}

void Window::on_user_resize(ResizeHandler handler) {
  if (state_ != nullptr) state_->on_resize = std::move(handler);
}

void Window::State::closed() {
  Display* display = live();
  if (display == nullptr) return;
  XWithdrawWindow(display, id, screen.number());
  XFlush(display);
}

void Window::State::configured(const XConfigureEvent& event) {
  if (event.serial < resize_serial) return;  // from before our latest resize
  if (event.width == width && event.height == height) return;  // ours, or a move
  width = event.width;
  height = event.height;
  if (!on_resize) return;
  const ResizeHandler handler = on_resize;  // the handler may replace itself
  const auto [w, h] = handler(width, height);
  if (w != width || h != height) resize(pixels(w), pixels(h));
}

void Window::State::write_size_hints() {
  Display* display = live();
  if (display == nullptr) return;
  XSizeHints hints{};
  if (!resizable) {
    // A fixed size: the smallest and the largest size are the same.
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
  }
  if (placed) {
    hints.flags |= PPosition;
    hints.x = x;
    hints.y = y;
  }
  XSetWMNormalHints(display, id, &hints);
}

void Window::State::resize(int w, int h) {
  width = w;
  height = h;
  Display* display = live();
  if (display == nullptr) return;
  if (!resizable) write_size_hints();
  resize_serial = NextRequest(display);
  XResizeWindow(display, id, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFlush(display);
}

}  // namespace tidewell_vsthost::platform
