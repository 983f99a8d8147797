#pragma once
// The window system as the editor needs it: the screen, top-level windows, and the view type that
// plug-in views are offered. Main thread unless a function says otherwise.

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace tidewell_vsthost::platform {

// Any thread: the platform type offered to plug-in views ("X11EmbedWindowID" on Linux).
const char* view_type() noexcept;

// Main thread, before any plug-in code is loaded: errors the window system reports on any connection
// in the process, a plug-in's included, are written to standard error (one line each, a burst and
// then one a second) and survived. Linux: Xlib's process-wide error and I/O error handlers; a
// plug-in that installs its own and later restores the one it found restores ours. Once per process.
// Nothing to do on macOS.
void guard_window_system_errors();

// Main thread: connects to the window system unless already connected (Linux: the X display named by
// $DISPLAY, opened at first use and kept for the rest of the process). False when there is no screen,
// and for good once the connection was lost.
bool open_screen();

// Main thread: true once the connection open_screen made was lost (Linux: the X server ended or cut
// us off). Windows then ask nothing of the window system, and the screen is never opened again.
// Never on macOS.
bool screen_lost();

// Main thread: `handler` runs on the main thread once, after the connection was lost and before it
// is closed, to let go of what was shown on it. A later call replaces it.
void on_screen_lost(std::function<void()> handler);

// Main thread: brings the program's most recently shown window to the front of the desktop.
void activate_application();

// Window: one hold (a retain) on a top-level window that is titled, closable and never freed when
// closed. Whoever keeps a Window owns that hold; the window goes away with its last hold.
class Window {
 public:
  // Main thread, after open_screen() succeeded: a new window, not yet shown, with that content size.
  // A user may resize it only when `resizable`; its close button only takes it off screen. The
  // window system knows the window when this returns, so its content may be handed to code that
  // talks to the window system on a connection of its own.
  static Window create(double width, double height, bool resizable);

  Window() noexcept = default;
  Window(Window&& other) noexcept = default;
  Window& operator=(Window&& other) noexcept = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Any thread; the last hold, released off the main thread, has the window freed there.
  ~Window() = default;

  // Any thread: a second, independent hold on the same window.
  Window share() const noexcept;
  explicit operator bool() const noexcept { return state_ != nullptr; }

  void set_title(std::string_view utf8);
  void center();
  // The content area's size as it is now: as made, or as last resized by us or by a user.
  std::pair<double, double> content_size() const noexcept;
  // The content area: the parent handed to the view's attached(); null when the window has none.
  // On Linux the X window id itself, carried in the pointer value; every request made on the window
  // so far has been carried out by the X server when this returns.
  void* content() const noexcept;
  // Shows the window in front and gives it the keyboard.
  void show();
  // Takes the window off screen without freeing it.
  void hide();
  // Any thread (plug-ins resize from their user-interface code): gives the content area that size;
  // off the main thread the change is posted to the main thread instead of made at once.
  void resize(double width, double height);

  // What a user's resize of the window does: the handler gets the new content size and returns the
  // size the content accepts, which the window then takes. An empty handler does nothing.
  using ResizeHandler = std::function<std::pair<int, int>(int width, int height)>;
  void on_user_resize(ResizeHandler handler);

  struct State;
  // How each port lets go of one hold on a window (any thread; see ~Window).
  struct Release {
    void operator()(State* state) const noexcept;
  };

 private:
  explicit Window(State* state) noexcept : state_(state) {}
  std::unique_ptr<State, Release> state_;
};

}  // namespace tidewell_vsthost::platform
