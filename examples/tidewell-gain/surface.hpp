#pragma once
// Surface: the editor's own X connection and the child window it draws in, embedded in the host's window,
// with what it draws with (graphics context, back buffer, fonts, colours). Owned by the View while the
// view is attached; destroying it destroys the window and closes the connection. Xlib stays behind this file pair.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layout.hpp"

struct _XDisplay;  // Xlib's Display

namespace tidewell_gain {

// BarScene: one bar as the editor shows it, by value; part of a Scene.
struct BarScene {
  const char* label = "";
  double value = 0.0;      // normalised; the fill's extent
  std::string text;        // e.g. "-6.0 dB"
  bool from_centre = false;  // fill from the middle to the value (pan) instead of from the left (gain)
  bool active = false;       // being dragged
};

// MeterScene: the Peak strip as the editor shows it, by value; part of a Scene. Never active: it is no control.
struct MeterScene {
  const char* label = "";
  double value = 0.0;  // normalised; the fill's extent
  std::string text;    // e.g. "-6.0 dB"
  bool clipping = false;  // at the top of the scale: drawn in a warning colour
};

// Scene: everything one paint shows, by value. The View makes one from the controller's values for
// each paint and hands it to Surface::paint.
struct Scene {
  int width = kViewWidth;
  int height = kCompactHeight;
  const char* title = "";
  int bar_count = kMaxBars;  // the first bar_count of bars are shown
  BarScene bars[kMaxBars];
  MeterScene meter;
  const char* toggle = "";         // the size box's word
  std::vector<std::string> notes;  // lines under the bars, shown as far as the height allows
};

// Input: one thing the window reported, reduced to what the editor acts on. A value that
// Surface::next hands to the View.
struct Input {
  enum class Kind {
    press,    // button 1 went down at (x, y)
    release,  // button 1 went up
    motion,   // the pointer moved to (x, y)
    toggle,   // the space key
    exposed,  // the window needs painting
    resized,  // the window now measures x by y (someone else resized it)
    gone,     // the window was destroyed under us (its parent went)
  };
  Kind kind = Kind::exposed;
  int x = 0;
  int y = 0;
};

class Surface {
 public:
  // Opens a connection to the default display, makes a mapped child window of `parent` of the given
  // size and selects its input. Null when there is no display, the parent is not a window, or memory
  // is exhausted. The host's main thread, like every member below.
  static std::unique_ptr<Surface> open(unsigned long parent, int width, int height) noexcept;

  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // The connection's descriptor, to be watched for readability.
  int descriptor() const noexcept;

  // The next input waiting on the connection (reading whatever has arrived); empty once none waits.
  std::optional<Input> next() noexcept;

  void resize(int width, int height) noexcept;

  // Draws the scene into the back buffer and copies it to the window; nothing once the window is gone.
  void paint(const Scene& scene) noexcept;

 private:
  struct Resources;  // colours, fonts, graphics context (surface.cpp)

  Surface(_XDisplay* display, unsigned long window, int width, int height) noexcept;

  _XDisplay* display_;
  unsigned long window_;
  bool alive_ = true;  // false after the window was destroyed from outside
  int width_;
  int height_;
  unsigned long buffer_ = 0;  // back-buffer pixmap, made at the first paint of each size
  int buffer_width_ = 0;
  int buffer_height_ = 0;
  std::unique_ptr<Resources> resources_;
};

}  // namespace tidewell_gain
