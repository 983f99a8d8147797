// The example effects' Peak strip while blocks flow through the helper: the processor's reading reaches
// the controller through the helper and shows in the editor within a few repaints, falls back when the
// sound stops, and a click on the strip is no edit. The mono effect's editor shows it in place of Pan.

#include "example_window.hpp"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace window_e2e {
namespace {

// How many pixels of the Peak strip's middle row show the meter's colour, and whether the rest of the
// strip inside its border is bare track. Nothing when the row cannot be read.
struct StripRow {
  int lit = 0;
  bool rest_is_track = false;
};

std::optional<StripRow> strip_row(Display* display, Window view, int strip_y) {
  XImage* image = XGetImage(display, view, kGainBarX, strip_y + kPeakStripHeight / 2,
                            static_cast<unsigned>(kGainBarWidth), 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  // The strip's border takes its first and last column.
  StripRow row;
  int x = 1;
  while (x < kGainBarWidth - 1 && XGetPixel(image, x, 0) == kPeakFill) ++x;
  row.lit = x - 1;
  row.rest_is_track = true;
  for (; x < kGainBarWidth - 1; ++x) row.rest_is_track = row.rest_is_track && XGetPixel(image, x, 0) == kTrack;
  XDestroyImage(image);
  return row;
}

// The lit pixels a reading shows: its fill of lround(reading x width) pixels, less the border column.
int lit_for(double reading) {
  const int fill = static_cast<int>(std::lround(reading * kGainBarWidth));
  return std::clamp(fill - 1, 0, kGainBarWidth - 2);
}

// The README's Peak scale: -60..0 dBFS onto 0..1.
double peak_reading(double magnitude) { return std::clamp(1.0 + 20.0 * std::log10(magnitude) / 60.0, 0.0, 1.0); }

// Waits a few seconds for the strip to show `lit` pixels over bare track; the row last seen.
StripRow wait_for_strip(const XProbe& probe, Window view, int strip_y, int lit) {
  StripRow seen{-1, false};
  wait_until([&] {
    if (const auto row = strip_row(probe.display(), view, strip_y)) seen = *row;
    return seen.lit == lit && seen.rest_is_track;
  });
  return seen;
}

// Checks that the strip at rows strip_y.. comes to show the reading.
void expect_strip(const XProbe& probe, Window view, double reading, int strip_y = kPeakStripY) {
  const int lit = lit_for(reading);
  const StripRow row = wait_for_strip(probe, view, strip_y, lit);
  EXPECT_EQ(row.lit, lit) << "reading " << reading;
  EXPECT_TRUE(row.rest_is_track) << "reading " << reading;
}

// One block with the given sound on both channels; true when its reply came back as a block.
bool block(HelperClient& client, std::uint32_t cookie, const std::vector<float>& samples) {
  const auto reply = client.request(tag::BLOCK, block_payload(cookie, samples, samples));
  return reply && reply->tag == tag::BLOCK;
}

// True when no pixel of row y across the bars' width differs from the editor's ground.
bool bare_row(Display* display, Window view, int y) {
  XImage* image = XGetImage(display, view, kGainBarX, y, static_cast<unsigned>(kGainBarWidth), 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool bare = true;
  for (int x = 0; x < kGainBarWidth; ++x) bare = bare && XGetPixel(image, x, 0) == kBackground;
  XDestroyImage(image);
  return bare;
}

// Opens the editor of the helper's effect and finds its view: the one child of the one top-level
// window titled `title`. Zero when it does not show.
Window open_view(const XProbe& probe, HelperClient& client, const char* title) {
  EXPECT_EQ(client.request(tag::OPEN_EDITOR, "", 20s), done_frame());
  std::vector<Window> tops;
  if (!wait_until([&] { return (tops = top_levels_titled(probe, title)).size() == 1; })) return 0;
  std::vector<Window> inside;
  if (!wait_until([&] { return (inside = children_of(probe.display(), tops.front())).size() == 1; })) return 0;
  const Window view = inside.front();
  return wait_until([&] { return probe.viewable(view); }) ? view : 0;
}

TEST(ExampleMeter, ThePeakStripFollowsTheBlocksAndTakesNoClicks) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  ASSERT_TRUE(top_levels_titled(probe, kExampleTitle).empty()) << "another example editor is on the display";

  auto client = HelperClient::start(example_bundle(), kExampleCid, 48000, 512);
  const auto ready = client.read_frame(20s);
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->tag, tag::READY) << ready->payload;
  const Window view = open_view(probe, client, kExampleTitle);
  ASSERT_NE(view, 0u);

  // Before any sound the strip is empty.
  expect_strip(probe, view, 0.0);

  // Blocks peaking at 0.5 (-6 dBFS) at the default 0 dB: the strip shows 0.90 of its length.
  const std::vector<float> half{0.5f, -0.25f, 0.125f, -0.5f};
  std::uint32_t cookie = 1;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(block(client, cookie++, half));
  expect_strip(probe, view, peak_reading(0.5));

  // A click on the strip, then on the size box: once the new size shows, the click has been handled.
  ASSERT_TRUE(click(probe.display(), view, kGainBarX + 30, kPeakStripY + kPeakStripHeight / 2));
  ASSERT_TRUE(click(probe.display(), view, kToggleX, kToggleY));
  ASSERT_TRUE(wait_until([&] { return probe.sized(view, kViewWidth, kTallHeight); }));
  // No edit: the next block is followed by no change notice (the state request's reply comes first).
  ASSERT_TRUE(block(client, cookie++, half));
  const auto state = client.request(tag::STATE);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->tag, tag::STATE) << "frame tag " << int{state->tag};

  // Silence: after 1.5 s of sound the reading has fallen 30 dB, after 3 s it is at the bottom.
  const std::vector<float> silence(4800, 0.0f);  // 0.1 s
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(block(client, cookie++, silence));
  expect_strip(probe, view, peak_reading(0.5) - 0.5);
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(block(client, cookie++, silence));
  expect_strip(probe, view, 0.0);

  const Exit exit = client.finish(20s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, "");
}

TEST(ExampleMeter, TheMonoEditorShowsThePeakStripWherePanWouldBe) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  ASSERT_TRUE(top_levels_titled(probe, kMonoTitle).empty()) << "another mono example editor is on the display";

  auto client = HelperClient::start(example_bundle(), kMonoCid, 48000, 512);
  const auto ready = client.read_frame(20s);
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->tag, tag::READY) << ready->payload;
  const Window view = open_view(probe, client, kMonoTitle);
  ASSERT_NE(view, 0u);
  expect_strip(probe, view, 0.0, kMonoPeakStripY);

  // The helper hands the mono effect the mean of both sides: 0.25 here (-12 dBFS).
  const std::vector<float> left{0.5f, 0.25f, -0.5f, 0.0f};
  const std::vector<float> right{0.0f, 0.25f, 0.0f, 0.5f};
  const auto reply = client.request(tag::BLOCK, block_payload(1, left, right));
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->tag, tag::BLOCK);
  expect_strip(probe, view, peak_reading(0.25), kMonoPeakStripY);
  // Nothing where the stereo editor has its Pan bar's lower half and its Peak strip.
  EXPECT_TRUE(bare_row(probe.display(), view, 86));
  EXPECT_TRUE(bare_row(probe.display(), view, kPeakStripY + kPeakStripHeight / 2));

  const Exit exit = client.finish(20s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.err, "");
}

}  // namespace
}  // namespace window_e2e
