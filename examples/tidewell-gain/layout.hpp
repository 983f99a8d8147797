#pragma once
// Where the editor puts things: the title, the size box, one bar per editable parameter, the Peak strip
// under them and the notes below.
// Plain geometry in pixels of the view, shared by the drawing and the hit tests.

namespace tidewell_gain {

// The view's two sizes: compact shows the bars, tall adds a few lines of notes under them.
inline constexpr int kViewWidth = 360;
inline constexpr int kCompactHeight = 120;
inline constexpr int kTallHeight = 200;

// Box: an axis-aligned rectangle of the view in pixels; a plain value.
struct Box {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool contains(int px, int py) const noexcept { return px >= x && px < x + w && py >= y && py < y + h; }
};

// At most two bars: Gain, then Pan.
inline constexpr int kMaxBars = 2;

// Layout: the positions of everything the editor draws for one view size; a plain value made by
// layout_for for each paint and each hit test.
struct Layout {
  int margin = 12;
  int title_baseline = 20;
  Box toggle;              // the "more"/"less" box that asks the host for the other size
  Box bars[kMaxBars];      // the track of each bar; its fill shows the normalised value
  Box meter;               // the Peak strip: as wide as the bars, thinner, in the row after the last bar
  int label_x = 12;        // "Gain", "Pan", "Peak", left of the bars
  int value_x = 0;         // the value texts, right of the bars
  int notes_baseline = 0;  // first line of notes (drawn only while it fits the height)
  int note_step = 16;
};

// The layout for a view of this size with `bar_count` bars (1 or 2); the bars take whatever width is left
// between label and value. Both sizes keep every row: the compact one ends just below the Peak strip.
Layout layout_for(int width, int height, int bar_count) noexcept;

// The normalised value that a pointer at x stands for on a bar: 0 at its left edge, 1 at its right,
// clamped outside.
double value_at(const Box& bar, int x) noexcept;

// True when a press at (x, y) belongs to the bar: its track, widened a few pixels on each side so
// that the ends (0 and 1) are easy to reach.
bool on_bar(const Box& bar, int x, int y) noexcept;

}  // namespace tidewell_gain
