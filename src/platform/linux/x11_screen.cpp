// The X display connection of our windows: opening it, its error policy, and the routing of its
// events from the main loop to the windows.

#include "platform/linux/x11_screen.hpp"

#include <X11/Xatom.h>

#include <chrono>
#include <optional>
#include <thread>

namespace tidewell_vsthost::platform::x11 {
namespace {

Display* our_display = nullptr;         // set once, on the main thread, before the handler is installed
XErrorHandler earlier_handler = nullptr;  // what was installed before ours

// Any thread that makes X requests (ours: the main thread). A failed request of ours (a window gone
// under a window manager's feet, focus refused) must not end the process, as Xlib's default handler
// would; errors of other connections in the process (a plug-in's) go to the handler they had.
int on_x_error(Display* display, XErrorEvent* error) {
  if (display == our_display) return 0;
  return earlier_handler != nullptr ? earlier_handler(display, error) : 0;
}

std::optional<::Window> window_property(Display* display, ::Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
  std::optional<::Window> found;
  if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    found = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return found;
}

// A named server that is busy accepting other clients may refuse a connection for a moment; it gets
// a few more tries within half a second. Without a display name there is nothing to wait for.
Display* open_display() {
  const char* name = XDisplayName(nullptr);
  const int tries = name != nullptr && *name != '\0' ? 20 : 1;
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (attempt == tries) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace

Screen* Screen::get() {
  static Screen* screen = nullptr;  // main thread only; never destroyed
  if (screen != nullptr) return screen;
  // Plug-ins may drive Xlib from their own threads; make the library thread-aware before the first
  // connection of ours (a no-op where it already is).
  XInitThreads();
  Display* display = open_display();
  if (display == nullptr) return nullptr;
  screen = new Screen(display);
  linux_loop::add_source(*screen);
  return screen;
}

Screen::Screen(Display* display)
    : display_(display), number_(DefaultScreen(display)), root_(RootWindow(display, DefaultScreen(display))) {
  our_display = display;
  earlier_handler = XSetErrorHandler(&on_x_error);
  atoms_.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  atoms_.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  atoms_.net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  atoms_.utf8_string = XInternAtom(display, "UTF8_STRING", False);
  atoms_.net_active_window = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  atoms_.net_supporting_wm_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
}

bool Screen::window_manager_running() {
  // The manager names a window of its own on the root, and that window names itself.
  const auto check = window_property(display_, root_, atoms_.net_supporting_wm_check);
  if (!check) return false;
  return window_property(display_, *check, atoms_.net_supporting_wm_check) == check;
}

void Screen::watch(::Window id, WindowEvents& events) { windows_[id] = &events; }

void Screen::forget(::Window id) { windows_.erase(id); }

void Screen::prepare(std::vector<pollfd>& fds, linux_loop::Clock::time_point& deadline) {
  // Requests made since the last turn go out before we sleep; events that Xlib has already read
  // into its queue would never show on the descriptor, so they make the loop come back at once.
  XFlush(display_);
  if (XEventsQueued(display_, QueuedAlready) > 0) deadline = linux_loop::Clock::now();
  fds.push_back({ConnectionNumber(display_), POLLIN, 0});
}

void Screen::dispatch(const std::vector<pollfd>&) {
  // XPending reads whatever the descriptor holds without blocking, so no readiness test is needed.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    route(event);
  }
}

void Screen::route(XEvent& event) {
  const auto found = windows_.find(event.xany.window);
  if (found == windows_.end()) return;
  WindowEvents& window = *found->second;
  if (event.type == ClientMessage && event.xclient.message_type == atoms_.wm_protocols &&
      static_cast<Atom>(event.xclient.data.l[0]) == atoms_.wm_delete_window) {
    window.closed();
  } else if (event.type == ConfigureNotify && event.xconfigure.window == event.xconfigure.event) {
    window.configured(event.xconfigure);
  }
}

}  // namespace tidewell_vsthost::platform::x11
