/*
 * Places the editor's boxes for a given width and bar count, and turns pointer positions on those
 * boxes back into parameter values. Rows stand at fixed heights, so only the horizontal measures
 * depend on the view.
 */
#include "layout.hpp"

namespace tidewell_gain {
namespace {

constexpr int kLabelWidth = 44;
constexpr int kValueWidth = 64;
constexpr int kBarHeight = 24;
constexpr int kMeterHeight = 12;
constexpr int kFirstRow = 36;
constexpr int kRowStep = 32;
constexpr int kSmallestBar = 20;
constexpr int kReach = 6;

}  // namespace

Layout layout_for(int width, int height, int bar_count) noexcept {
  (void)height;  // rows sit at fixed heights; a shorter view simply cuts the notes off
  Layout l;
  l.toggle = Box{width - l.margin - 40, 6, 40, 18};
  const int bar_x = l.margin + kLabelWidth;
  // At width 360 the bars start at 56 and are 360 - 56 - 12 - 64 = 228 wide, which puts the value
  // texts at 292.
  int bar_w = width - bar_x - l.margin - kValueWidth;
  if (bar_w < kSmallestBar) bar_w = kSmallestBar;
  const int bars = bar_count < 1 ? 1 : bar_count > kMaxBars ? kMaxBars : bar_count;
  for (int i = 0; i < kMaxBars; ++i) l.bars[i] = Box{bar_x, kFirstRow + i * kRowStep, bar_w, kBarHeight};
  l.meter = Box{bar_x, kFirstRow + bars * kRowStep, bar_w, kMeterHeight};
  l.value_x = bar_x + bar_w + 8;
  l.notes_baseline = 132;
  return l;
}

double value_at(const Box& bar, int x) noexcept {
  if (bar.w <= 1) return 0.0;
  // Dividing by w - 1 lets the last pixel inside the bar reach exactly 1: with x = 56 and w = 228,
  // pointer 283 gives 227 / 227.
  const double v = static_cast<double>(x - bar.x) / static_cast<double>(bar.w - 1);
  return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

bool on_bar(const Box& bar, int x, int y) noexcept {
  return Box{bar.x - kReach, bar.y, bar.w + 2 * kReach, bar.h}.contains(x, y);
}

}  // namespace tidewell_gain
