// The editor's window on macOS: an NSWindow driven through AppKit messages on the main thread. Each
// Window is one retain on the NSWindow; the content view is the parent handed to the plug-in's view.

#include "platform/window.hpp"

#include <utility>

#include "apple/appkit.hpp"
#include "apple/send.hpp"
#include "platform/macos/retained.hpp"
#include "platform/main_queue.hpp"
#include "platform/threads.hpp"
#include "vst3/types.hpp"

namespace tidewell_vsthost::platform {

namespace {

using apple::id;

// On macOS a Window's state pointer is the NSWindow itself; each Window holds one retain on it.
id window_of(Window::State* state) noexcept { return reinterpret_cast<id>(state); }
Window::State* state_of(id window) noexcept { return reinterpret_cast<Window::State*>(window); }

// Main thread: the application object, borrowed (nil only where no application can be made).
id shared_application() { return apple::send<id>(apple::class_named("NSApplication"), "sharedApplication"); }

// Main thread: the window's retain goes; the last one frees the window, which AppKit needs on the
// main thread.
void release_window(id window) { apple::send<void>(window, "release"); }

}  // namespace

const char* view_type() noexcept { return vst3::kPlatformTypeNSView; }

bool open_screen() { return shared_application() != nullptr; }

// AppKit's connection to the window server is the application's own: neither its errors nor its
// loss are ours to handle.
void guard_window_system_errors() {}

bool screen_lost() { return false; }

void on_screen_lost(std::function<void()>) {}

void activate_application() {
  const id app = shared_application();
  if (app == nullptr) return;
  // `activate` exists from macOS 14 on; earlier systems have only the form that takes a flag.
  const apple::SEL activate = apple::sel_registerName("activate");
  if (apple::send<apple::BOOL>(app, "respondsToSelector:", activate) != apple::BOOL_NO) {
    apple::send<void>(app, "activate");
  } else {
    apple::send<void>(app, "activateIgnoringOtherApps:", apple::BOOL_YES);
  }
}

Window Window::create(double width, double height, bool resizable) {
  const apple::CGRect content{{0.0, 0.0}, {width, height}};
  const apple::NSUInteger style = apple::WINDOW_STYLE_TITLED | apple::WINDOW_STYLE_CLOSABLE |
                                  apple::WINDOW_STYLE_MINIATURIZABLE | (resizable ? apple::WINDOW_STYLE_RESIZABLE : 0);
  const id allocated = apple::send<id>(apple::class_named("NSWindow"), "alloc");
  // Owned from here (alloc, then init): the one retain this Window holds.
  const id window = apple::send<id>(allocated, "initWithContentRect:styleMask:backing:defer:", content, style,
                                    apple::BACKING_STORE_BUFFERED, apple::BOOL_NO);
  if (window == nullptr) return Window();  // no content view either: the caller reports that
  // Closing must never free it: the close button only takes it off screen, and we release it ourselves.
  apple::send<void>(window, "setReleasedWhenClosed:", apple::BOOL_NO);
  return Window(state_of(window));
}

void Window::Release::operator()(State* state) const noexcept {
  if (is_main_thread()) {
    release_window(window_of(state));
  } else {
    dispatch_async([window = window_of(state)] { release_window(window); });
  }
}

// Any thread: retain is safe everywhere.
Window Window::share() const noexcept {
  if (state_ == nullptr) return Window();
  apple::send<id>(window_of(state_.get()), "retain");
  return Window(state_.get());
}

void Window::set_title(std::string_view utf8) {
  if (state_ == nullptr) return;
  const id allocated = apple::send<id>(apple::class_named("NSString"), "alloc");
  auto title = macos::Retained::adopt(apple::send<id>(allocated, "initWithBytes:length:encoding:",
                                                      static_cast<const void*>(utf8.data()),
                                                      apple::NSUInteger{utf8.size()}, apple::UTF8_STRING_ENCODING));
  // Bytes that are not UTF-8 give no string, and a nil title would raise: the title stays as it was.
  if (!title) return;
  apple::send<void>(window_of(state_.get()), "setTitle:", title.get());  // the window keeps its own copy
}

void Window::center() {
  if (state_ != nullptr) apple::send<void>(window_of(state_.get()), "center");
}

void* Window::content() const noexcept {
  if (state_ == nullptr) return nullptr;
  return apple::send<id>(window_of(state_.get()), "contentView");
}

void Window::show() {
  if (state_ != nullptr) apple::send<void>(window_of(state_.get()), "makeKeyAndOrderFront:", apple::NIL);
}

std::pair<double, double> Window::content_size() const noexcept {
  if (state_ == nullptr) return {0.0, 0.0};
  // The content rectangle of the window's frame as it is now, a user's resizing included.
  const auto frame = apple::send<apple::CGRect>(window_of(state_.get()), "frame");
  const auto content = apple::send<apple::CGRect>(window_of(state_.get()), "contentRectForFrameRect:", frame);
  return {content.size.width, content.size.height};
}

void Window::hide() {
  if (state_ != nullptr) apple::send<void>(window_of(state_.get()), "orderOut:", apple::NIL);
}

void Window::resize(double width, double height) {
  if (state_ == nullptr) return;
  if (!is_main_thread()) {
    // AppKit only on the main thread: the change goes there with a hold of its own on the window.
    dispatch_async([window = share(), width, height]() mutable { window.resize(width, height); });
    return;
  }
  apple::send<void>(window_of(state_.get()), "setContentSize:", apple::CGSize{width, height});
}

// AppKit resizes the content view with the window and the plug-in's view follows through its own
// autoresizing; the program installs no window delegate, so a user's resize calls no handler here.
void Window::on_user_resize(ResizeHandler) {}

}  // namespace tidewell_vsthost::platform
