#pragma once
// The example effect's editor as the window end-to-end tests see it: its bundle and class, where its
// controls are, how to find its windows and how to click into them.

// First: Xlib's macros (None, Bool) must come after the test framework's headers, which it includes.
#include "editor_host.hpp"

#include <X11/Xlib.h>

#include <cmath>
#include <string>
#include <vector>

namespace window_e2e {

using window_test::XProbe;

inline std::string example_bundle() { return std::string(test_paths::examples) + "/TidewellGain.vst3"; }
inline constexpr const char* kExampleCid = "BE2E0A9121BD9807C3EB818A0B8E437E";
inline constexpr const char* kExampleTitle = "Tidewell Gain";
inline constexpr const char* kMonoCid = "DD70E2FC0F64C27C323D768B3A6D940E";
inline constexpr const char* kMonoTitle = "Tidewell Gain Mono";

// The example editor's geometry at its width of 360: the Gain bar's track starts at x 56, is 228
// pixels wide and spans rows 36 to 59; its first pixel stands for 0 and its last for 1, linearly.
inline constexpr int kViewWidth = 360;
inline constexpr int kCompactHeight = 120;
inline constexpr int kTallHeight = 200;
inline constexpr int kGainBarX = 56;
inline constexpr int kGainBarWidth = 228;
inline constexpr int kGainBarMiddleY = 48;
// The more/less box at the top right (x 308..347, y 6..23), which asks for the other height.
inline constexpr int kToggleX = 328;
inline constexpr int kToggleY = 14;
// The Peak strip under the Pan bar: as wide as the Gain bar, rows 100 to 111 (68 to 79 in the mono
// effect's editor, which has no Pan bar). Its fill, from the left, is lround(reading x 228) pixels of
// kPeakFill; the track it fills is kTrack, the editor's ground kBackground.
inline constexpr int kPeakStripY = 100;
inline constexpr int kMonoPeakStripY = 68;
inline constexpr int kPeakStripHeight = 12;
inline constexpr unsigned long kPeakFill = 0x6CC66C;
inline constexpr unsigned long kTrack = 0x39424E;
inline constexpr unsigned long kBackground = 0x20262E;

inline double gain_value_at(int x) {
  return static_cast<double>(x - kGainBarX) / static_cast<double>(kGainBarWidth - 1);
}
// The example's Gain: -60 dB at 0 to +12 dB at 1, linear in dB.
inline double gain_factor(double value) { return std::pow(10.0, (-60.0 + 72.0 * value) / 20.0); }

inline std::vector<Window> children_of(Display* display, Window w) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, w, &root, &parent, &children, &count) == 0) return result;
  result.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return result;
}

// The viewable top-level windows titled `title`.
inline std::vector<Window> top_levels_titled(const XProbe& probe, const char* title) {
  std::vector<Window> found;
  for (const Window w : children_of(probe.display(), DefaultRootWindow(probe.display()))) {
    if (probe.viewable(w) && probe.fetched_name(w) == title) found.push_back(w);
  }
  return found;
}

// A synthetic button-1 event at (x, y) of `target`, sent to whoever selected it there (the plug-in's
// own connection); true once the server has taken it.
inline bool send_button(Display* display, Window target, int type, int x, int y) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = target;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.subwindow = None;
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = x;
  event.xbutton.y_root = y;
  event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
  const Status sent = XSendEvent(display, target, False, mask, &event);
  XSync(display, False);
  return sent != 0;
}

inline bool click(Display* display, Window target, int x, int y) {
  return send_button(display, target, ButtonPress, x, y) && send_button(display, target, ButtonRelease, x, y);
}

}  // namespace window_e2e
