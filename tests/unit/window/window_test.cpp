// The editor window on a real X server: what open, hide, drop_editor and the frame do to the window
// on screen and to the plug-in's view, in which order.

#include <gtest/gtest.h>

#include <thread>

#include "fake_plugin.hpp"
#include "unit/platform/pump.hpp"
#include "x_probe.hpp"

#include "helper/window/editor_job.hpp"
#include "helper/window/window.hpp"
#include "platform/run_loop.hpp"
#include "vst3/run_loop.hpp"

namespace window_test {
using platform_test::pump_for;
using platform_test::pump_until;
namespace {

namespace window = tidewell_vsthost::helper::window;
using fixture::editor::ViewScript;

// Each test scripts a controller, opens its editor through the window functions, then compares two
// witnesses: the probe for what the X server has, and the recorder for what the plug-in's view was
// told and in which order. The open editor itself is kept by the window code and not by the
// fixture, so it outlasts a test body unless dropped.
class WindowTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
  // working probe. TearDown still runs.
  void SetUp() override { ASSERT_TRUE(probe.ok()); }
  void TearDown() override {
    // An editor left open would be found by the next test's open, which would then show the old
    // window and make no view. The pumping afterwards lets the main loop finish what closing the
    // window left to do.
    window::drop_editor();
    pump_for(std::chrono::milliseconds(20));
  }

  // Makes no view yet: the script is only kept until an open calls createView. The defaults give a
  // view with the fixture's standard script.
  vst3::Ref<Controller> controller(ViewScript script = {}, bool gives_view = true) {
    return vst3::Ref<Controller>::adopt(new Controller(recorder, script, gives_view));
  }

  // Opens an editor for `c` and waits until its window is on screen; returns the window.
  Window open_shown(Controller* c, const std::string& name = "Fixture Editor") {
    // The window's id is taken from the view, as the parent it was attached to, because open_with
    // returns only success or an error text. A controller that made no view gives 0, which the
    // check below reports. Reading opened.error() in the message is sound, since GoogleTest
    // evaluates the streamed part only when the check fails.
    const auto opened = window::open_with(c, name);
    EXPECT_TRUE(opened.has_value()) << opened.error();
    const auto parent = static_cast<Window>(c->last_view != nullptr ? c->last_view->parent() : 0);
    EXPECT_NE(parent, 0u);
    // The window may reach the screen some time after open_with returns, so the main loop is run
    // until the probe sees it.
    EXPECT_TRUE(pump_until([&] { return probe.viewable(parent); }));
    return parent;
  }

  XProbe probe;
  // Has to be a member and not a local of a test: the views hold a sink pointing at it, and a view
  // still open at the end of the test body reports its removal and destruction during TearDown.
  Recorder recorder;
};

TEST_F(WindowTest, OpenShowsTheViewInACentredWindowWithTheNameAsTitle) {
  auto c = controller({.size = {0, 0, 320, 240}});
  const Window w = open_shown(c.get());

  // Frame first, then attached with the window itself as parent, on the main thread.
  const std::vector<std::string> expected{"createView editor", "isPlatformTypeSupported X11EmbedWindowID",
                                          "getSize", "canResize", "setFrame set"};
  // Six lines are needed: the five compared as a block and the attached line at index 5. Stopping
  // here on fewer keeps the iterator range and the index below within the vector.
  ASSERT_GE(recorder.lines.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(recorder.lines.begin(), recorder.lines.begin() + 5), expected);
  char parent_text[32];
  // The view reports its parent in hexadecimal with a 0x prefix, so the id is put in the same form
  // before the texts are compared.
  std::snprintf(parent_text, sizeof parent_text, "%#lx", w);
  EXPECT_EQ(recorder.lines[5], std::string("attached X11EmbedWindowID ") + parent_text + " main=1 framed");

  const auto a = probe.attributes(w);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 320);
  EXPECT_EQ(a->height, 240);
  const int screen_width = DisplayWidth(probe.display(), DefaultScreen(probe.display()));
  const int screen_height = DisplayHeight(probe.display(), DefaultScreen(probe.display()));
  // Centred by halving what the window leaves free: on a screen 1920 wide, x would be (1920 - 320)
  // / 2 = 800.
  EXPECT_EQ(a->x, (screen_width - 320) / 2);
  EXPECT_EQ(a->y, (screen_height - 240) / 2);
  EXPECT_EQ(probe.fetched_name(w), "Fixture Editor");
  EXPECT_EQ(probe.text_property(w, "_NET_WM_NAME"), (std::pair<std::string, std::string>{"Fixture Editor", "UTF8_STRING"}));

  // A view that cannot resize gets a window of one fixed size.
  const auto hints = probe.size_hints(w);
  ASSERT_TRUE(hints);
  // Masking with both flags and comparing with both demands that the two are set; a plain truth
  // test would pass with only one of them.
  EXPECT_EQ(hints->flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
  EXPECT_EQ(hints->min_width, 320);
  EXPECT_EQ(hints->max_width, 320);
  EXPECT_EQ(hints->min_height, 240);
  EXPECT_EQ(hints->max_height, 240);
}

// The size is the difference of the edges, then each side is raised to at least 100 x 60 by
// itself. So 50 x 500 becomes 100 x 500, and edges 10, 20, 330, 260 give 320 x 240. Inverted edges
// give -200 x -100 and end at the smallest size. When getSize fails, 400 x 300 is used.
TEST_F(WindowTest, ContentSizeFollowsTheViewWithASmallestSize) {
  struct Case {
    const char* what;
    ViewScript script;
    int width;
    int height;
  };
  const Case cases[] = {
      {"view of 0 x 0", {.size = {0, 0, 0, 0}}, 100, 60},
      {"getSize fails without writing", {.size = {0, 0, 1, 1}, .writes_size = false}, 400, 300},
      {"narrow but tall", {.size = {0, 0, 50, 500}}, 100, 500},
      {"offset edges", {.size = {10, 20, 330, 260}}, 320, 240},
      {"inverted edges", {.size = {300, 200, 100, 100}}, 100, 60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = controller(k.script);
    const Window w = open_shown(c.get());
    EXPECT_TRUE(probe.sized(w, k.width, k.height));
    // Needed in each round: with the editor still open, the next open would show this window again
    // instead of making one from the next script.
    window::drop_editor();
    EXPECT_TRUE(pump_until([&] { return !probe.exists(w); }));
  }
}

// The view is asked for its size twice: once to make the window and again after attached(). In the
// first row 32 x 32 makes a window of 100 x 60, which then grows to 640 x 480. Where both answers
// lead to the same window size, as with 50 x 20 after 32 x 32, the parent must not be configured
// at all.
TEST_F(WindowTest, WindowTakesTheSizeTheViewHasOnceAttached) {
  const vst3::ViewRect tiny{0, 0, 32, 32};
  struct Case {
    const char* what;
    ViewScript script;
    int width;
    int height;
    bool changed;  // whether the view, watching its parent from attached() on, sees it change
  };
  const Case cases[] = {
      {"grows", {.size = tiny, .size_once_attached = vst3::ViewRect{0, 0, 640, 480}}, 640, 480, true},
      {"narrow but tall", {.size = tiny, .size_once_attached = vst3::ViewRect{0, 0, 50, 500}}, 100, 500, true},
      {"shrinks", {.size = {0, 0, 640, 480}, .size_once_attached = vst3::ViewRect{0, 0, 300, 200}}, 300, 200, true},
      {"same size", {.size = {0, 0, 640, 480}}, 640, 480, false},
      {"still below the smallest size", {.size = tiny, .size_once_attached = vst3::ViewRect{0, 0, 50, 20}}, 100, 60,
       false},
      {"inverted edges", {.size = tiny, .size_once_attached = vst3::ViewRect{300, 200, 100, 100}}, 100, 60, false},
      {"writes nothing", {.writes_size = false}, 400, 300, false},
  };
  const int screen_width = DisplayWidth(probe.display(), DefaultScreen(probe.display()));
  const int screen_height = DisplayHeight(probe.display(), DefaultScreen(probe.display()));
  // Taken by copy because the loop turns on embeds, which makes the view watch its parent and
  // report what happens to it.
  for (Case k : cases) {
    SCOPED_TRACE(k.what);
    // The recorder is shared by all rounds, so the counts below would otherwise include lines from
    // earlier ones.
    recorder.lines.clear();
    k.script.embeds = true;
    auto c = controller(k.script);
    const Window w = open_shown(c.get());
    EXPECT_EQ(recorder.count("getSize"), 2);
    EXPECT_TRUE(recorder.has("embedded yes"));
    const auto a = probe.attributes(w);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, k.width);
    EXPECT_EQ(a->height, k.height);
    EXPECT_EQ(a->x, (screen_width - k.width) / 2);
    EXPECT_EQ(a->y, (screen_height - k.height) / 2);
    const auto hints = probe.size_hints(w);  // still of one fixed size, the new one
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->min_width, k.width);
    EXPECT_EQ(hints->max_height, k.height);

    window::drop_editor();  // the view reports what it saw of its parent up to the showing
    EXPECT_TRUE(recorder.has("parent shown"));
    EXPECT_EQ(recorder.has("parent configured"), k.changed);
    if (k.changed) {
      // The line just before "parent shown" must be the final size and place, which proves that
      // the window was resized and centred again before it came on screen and did not jump in
      // front of the user.
      EXPECT_EQ(recorder.lines[static_cast<std::size_t>(recorder.find("parent shown")) - 1],
                "parent configured " + std::to_string(k.width) + " " + std::to_string(k.height) + " at " +
                    std::to_string(a->x) + " " + std::to_string(a->y));
    }
    // The new size came from the view itself, so it is not told about it.
    EXPECT_FALSE(recorder.has("onSize"));
    EXPECT_TRUE(pump_until([&] { return !probe.exists(w); }));
  }
}

TEST_F(WindowTest, ViewThatAsksTheFrameInsideAttachedKeepsThatSize) {
  // Even below the smallest size of a new window: from attached on, the frame's size is the view's.
  auto c = controller({.size = {0, 0, 32, 32}, .resizes_in_attached = vst3::ViewRect{0, 0, 40, 30}, .embeds = true});
  const Window w = open_shown(c.get());
  EXPECT_TRUE(recorder.has("resizeView 0"));
  EXPECT_TRUE(recorder.has("onSize 0 0 40 30 main=1"));
  // Without the request this view would get a window of 100 x 60. Its 40 x 30 must survive the
  // size step that follows attached().
  EXPECT_TRUE(probe.sized(w, 40, 30));
  const auto a = probe.attributes(w);
  ASSERT_TRUE(a);

  window::drop_editor();
  // One change only, the one it asked for, in the place the window had.
  EXPECT_EQ(recorder.count("parent configured"), 1);
  EXPECT_TRUE(recorder.has("parent configured 40 30 at " + std::to_string(a->x) + " " + std::to_string(a->y)));
}

TEST_F(WindowTest, TitleCarriesTheNameAsUtf8) {
  struct Case {
    std::string name;
    std::string wm_name;
    std::string wm_name_type;
  };
  // The first literals are split because a hex escape takes in every hex digit that follows, and
  // the c of "cho" is one. The letter is C3 89 in UTF-8 and C9 in Latin-1. The second name has
  // characters outside Latin-1, so its WM_NAME is expected in UTF-8 as well.
  const Case cases[] = {
      {"\xC3\x89" "cho", "\xC9" "cho", "STRING"},  // fits Latin-1: classic WM_NAME in Latin-1
      {"Delay \xE2\x81\x82 \xE5\xA4\x9C", "Delay \xE2\x81\x82 \xE5\xA4\x9C", "UTF8_STRING"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = controller();
    const Window w = open_shown(c.get(), k.name);
    EXPECT_EQ(probe.text_property(w, "_NET_WM_NAME"), (std::pair<std::string, std::string>{k.name, "UTF8_STRING"}));
    EXPECT_EQ(probe.text_property(w, "WM_NAME"), (std::pair<std::string, std::string>{k.wm_name, k.wm_name_type}));
    window::drop_editor();
  }
}

// Opening again reuses the editor there is, whether it is on screen or hidden. The name given to a
// later open is therefore not used, and createView and attached stay at one call each.
TEST_F(WindowTest, SecondOpenAndOpenAfterHideShowTheSameWindowWithoutASecondView) {
  auto c = controller();
  const Window w = open_shown(c.get());
  ASSERT_TRUE(window::open_with(c.get(), "Fixture Editor").has_value());
  EXPECT_EQ(recorder.count("createView"), 1);

  window::hide();
  EXPECT_TRUE(pump_until([&] { return probe.unmapped(w); }));
  EXPECT_FALSE(recorder.has("removed"));

  ASSERT_TRUE(window::open_with(c.get(), "Another Name").has_value());
  EXPECT_TRUE(pump_until([&] { return probe.viewable(w); }));
  EXPECT_EQ(recorder.count("createView"), 1);
  EXPECT_EQ(recorder.count("attached X11EmbedWindowID"), 1);
  EXPECT_EQ(probe.fetched_name(w), "Fixture Editor");  // the title stays as it was
}

TEST_F(WindowTest, CloseButtonOnlyTakesTheWindowOffScreen) {
  auto c = controller();
  const Window w = open_shown(c.get());
  probe.press_close(w);
  EXPECT_TRUE(pump_until([&] { return probe.unmapped(w); }));
  // The checks that follow expect something not to happen, so a late removal first gets time to
  // show itself.
  pump_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(probe.exists(w));
  EXPECT_FALSE(recorder.has("removed"));
  EXPECT_FALSE(recorder.has("view destroyed"));

  ASSERT_TRUE(window::open_with(c.get(), "Fixture Editor").has_value());
  EXPECT_TRUE(pump_until([&] { return probe.viewable(w); }));
  EXPECT_EQ(recorder.count("createView"), 1);
}

TEST_F(WindowTest, HideAndDropWithoutAnEditorDoNothing) {
  window::hide();
  window::drop_editor();
  EXPECT_TRUE(recorder.lines.empty());
  // And the record is still empty: the next open makes a view.
  auto c = controller();
  open_shown(c.get());
  EXPECT_EQ(recorder.count("createView"), 1);
}

// The window takes the width and height of the rectangle, here 310 - 10 = 300 by 210 - 10 = 200,
// while the view gets the four edges as they were given. onSize has already been recorded when
// resizeView returns, whereas the window's new size is waited for.
TEST_F(WindowTest, FrameResizesTheWindowThenTellsTheGivenView) {
  auto c = controller({.size = {0, 0, 320, 240}});
  const Window w = open_shown(c.get());
  fixture::editor::View* view = c->last_view;
  vst3::IPlugFrame* frame = view->frame();
  ASSERT_NE(frame, nullptr);

  vst3::ViewRect rect{10, 10, 310, 210};
  EXPECT_EQ(frame->resizeView(view, &rect), vst3::kResultOk);
  EXPECT_TRUE(recorder.has("onSize 10 10 310 210 main=1"));
  EXPECT_TRUE(pump_until([&] { return probe.sized(w, 300, 200); }));
  // The fixed size moves with it.
  const auto hints = probe.size_hints(w);
  ASSERT_TRUE(hints);
  EXPECT_EQ(hints->min_width, 300);
  EXPECT_EQ(hints->max_height, 200);

  // Taken as the mark for the two calls below: neither a null rectangle nor a null view may add an
  // onSize.
  const long sizes = recorder.count("onSize");
  EXPECT_EQ(frame->resizeView(view, nullptr), vst3::kInvalidArgument);
  pump_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(probe.sized(w, 300, 200));
  EXPECT_EQ(recorder.count("onSize"), sizes);

  // Without a view only the window changes; no smallest size applies here.
  vst3::ViewRect small{0, 0, 40, 30};
  EXPECT_EQ(frame->resizeView(nullptr, &small), vst3::kResultOk);
  EXPECT_TRUE(pump_until([&] { return probe.sized(w, 40, 30); }));
  EXPECT_EQ(recorder.count("onSize"), sizes);
}

// The main thread sits in join() without pumping while the other thread calls resizeView, so that
// call must return without waiting for the main thread. The view is told on the calling thread,
// hence main=0, and the window itself changes only once the main loop runs again.
TEST_F(WindowTest, ResizeFromAnotherThreadReachesTheWindowThroughTheMainThread) {
  auto c = controller();
  const Window w = open_shown(c.get());
  fixture::editor::View* view = c->last_view;
  vst3::tresult result = vst3::kInternalError;
  std::thread([&] {
    vst3::ViewRect rect{0, 0, 250, 150};
    result = view->frame()->resizeView(view, &rect);
  }).join();
  EXPECT_EQ(result, vst3::kResultOk);
  EXPECT_TRUE(recorder.has("onSize 0 0 250 150 main=0"));
  EXPECT_TRUE(pump_until([&] { return probe.sized(w, 250, 150); }));
}

// A request of 500 x 400 goes to checkSizeConstraint, comes back as 450 x 350, and the view and
// the window both end at that size. The later 420 x 300 lies within the limits and passes
// unchanged. A resizable view also gets no minimum or maximum size hints.
TEST_F(WindowTest, UserResizeGoesToAResizableViewThroughItsConstraint) {
  auto c = controller({.size = {0, 0, 320, 240}, .resizable = true, .max_width = 450, .max_height = 350});
  const Window w = open_shown(c.get());
  const auto hints = probe.size_hints(w);
  ASSERT_TRUE(hints);
  EXPECT_EQ(hints->flags & (PMinSize | PMaxSize), 0);

  probe.resize(w, 500, 400);
  ASSERT_TRUE(pump_until([&] { return recorder.has("onSize 0 0 450 350"); }));
  EXPECT_LT(recorder.find("checkSizeConstraint 0 0 500 400"), recorder.find("onSize 0 0 450 350"));
  EXPECT_TRUE(pump_until([&] { return probe.sized(w, 450, 350); }));

  probe.resize(w, 420, 300);
  EXPECT_TRUE(pump_until([&] { return recorder.has("onSize 0 0 420 300 main=1"); }));
  pump_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(probe.sized(w, 420, 300));
  EXPECT_EQ(recorder.count("onSize"), 2);  // the window's own resize back to 450 x 350 told nobody
}

// The size hints do not stop this resize from taking effect. The window stays at 500 x 400, and a
// view that cannot resize is neither asked nor told.
TEST_F(WindowTest, UserResizeOfAFixedWindowLeavesTheViewAlone) {
  auto c = controller();
  const Window w = open_shown(c.get());
  probe.resize(w, 500, 400);
  EXPECT_TRUE(pump_until([&] { return probe.sized(w, 500, 400); }));
  pump_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(recorder.has("checkSizeConstraint"));
  EXPECT_FALSE(recorder.has("onSize"));
}

TEST_F(WindowTest, FailuresGiveTheirTextAndLeaveTheRecordEmpty) {
  struct Case {
    const char* what;
    bool has_controller;
    bool gives_view;
    ViewScript script;
    std::string text;
  };
  const Case cases[] = {
      {"no controller", false, true, {}, "this plugin has no window of its own"},
      {"no view", true, false, {}, "this plugin has no window of its own"},
      {"not made for this window system", true, true, {.supports_x11 = false}, "its window isn't made for a Mac"},
      {"attached refused", true, true, {.attached_result = vst3::kResultFalse}, "its window wouldn't open"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    recorder.lines.clear();
    auto c = controller(k.script, k.gives_view);
    const auto opened = window::open_with(k.has_controller ? c.get() : nullptr, "Fixture Editor");
    // Stops the test on an unexpected success, because error() may only be read when there is no
    // value.
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), k.text);
    // Whatever view was made is released, and never detached: it was never attached.
    EXPECT_EQ(recorder.count("createView"), k.has_controller ? 1 : 0);
    EXPECT_EQ(recorder.count("view destroyed"), k.has_controller && k.gives_view ? 1 : 0);
    EXPECT_FALSE(recorder.has("removed"));
    EXPECT_FALSE(recorder.has("setFrame null"));
    // Of these rows only the refused attach gets as far as a window. Its id is read back from the
    // recorded line: "attached X11EmbedWindowID " is 26 characters long, and the base-16
    // conversion accepts the 0x and ends at the space after the number.
    if (k.script.attached_result != vst3::kResultOk) {
      // The window made for it goes as well, never having been shown.
      const auto w = static_cast<Window>(std::stoul(recorder.lines[recorder.find("attached")].substr(26), nullptr, 16));
      EXPECT_TRUE(pump_until([&] { return !probe.exists(w); }));
    }
    // The record stayed empty: a good view opens next.
    recorder.lines.clear();
    auto good = controller();
    open_shown(good.get());
    EXPECT_EQ(recorder.count("createView"), 1);
    window::drop_editor();
  }
}

TEST_F(WindowTest, DropDetachesTheViewWhileTheWindowIsStillOnScreen) {
  auto c = controller();
  const Window w = open_shown(c.get());
  bool viewable_at_removed = false;
  // Runs inside drop_editor, at the moment the view is detached, which is the only time this order
  // can be seen. It captures a local by reference, so the drop has to happen within this test.
  c->last_view->on_removed = [&] { viewable_at_removed = probe.viewable(w); };

  window::drop_editor();
  EXPECT_TRUE(viewable_at_removed);
  const long removed = recorder.find("removed main=1");
  const long unframed = recorder.find("setFrame null");
  const long destroyed = recorder.find("view destroyed");
  // find gives -1 for a missing line. With removed known to be found, the two comparisons below
  // also prove that the other lines are there, since -1 would break the rising order.
  ASSERT_GE(removed, 0);
  EXPECT_LT(removed, unframed);
  EXPECT_LT(unframed, destroyed);
  EXPECT_TRUE(pump_until([&] { return !probe.exists(w); }));  // every hold on the window is gone

  const auto lines = recorder.lines.size();
  window::drop_editor();
  window::hide();
  EXPECT_EQ(recorder.lines.size(), lines);
}

// Dropping the editor takes the window off screen, but the frame still holds it, so it exists and
// can be resized through the frame. It is destroyed only after the extra reference taken here is
// released.
TEST_F(WindowTest, FrameKeepsItsWindowForAsLongAsItLives) {
  auto c = controller({.keeps_frame = true});
  const Window w = open_shown(c.get());
  fixture::editor::View* view = c->last_view;
  view->addRef();  // the plug-in keeps its view (and the view its frame) past the editor's end

  window::drop_editor();
  EXPECT_TRUE(pump_until([&] { return probe.unmapped(w); }));
  vst3::ViewRect rect{0, 0, 200, 100};
  EXPECT_EQ(view->frame()->resizeView(nullptr, &rect), vst3::kResultOk);
  EXPECT_TRUE(pump_until([&] { return probe.sized(w, 200, 100); }));

  view->release();  // the view, then its frame, then the window's last hold
  EXPECT_TRUE(pump_until([&] { return !probe.exists(w); }));
}

TEST_F(WindowTest, OpenOffTheMainThreadIsRefused) {
  auto c = controller();
  // Starts out as a success, so the check below fails unless the thread really stored a refusal.
  std::expected<void, std::string> opened;
  std::thread([&] { opened = window::open_with(c.get(), "Fixture Editor"); }).join();
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "not on the main thread");
  EXPECT_FALSE(recorder.has("createView"));
}

// A plug-in on Linux reaches the host's run loop by querying its frame. The frame must hand out
// the same object as the platform query, so that handlers registered by either way end up in one
// loop. Each successful query adds a reference, which is released here.
TEST_F(WindowTest, FrameAnswersTheRunLoopOfTheProcess) {
  auto c = controller();
  open_shown(c.get());
  vst3::IPlugFrame* frame = c->last_view->frame();

  void* from_frame = nullptr;
  ASSERT_EQ(frame->queryInterface(vst3::Linux::IRunLoop::iid.data(), &from_frame), vst3::kResultOk);
  void* from_platform = nullptr;
  ASSERT_EQ(tidewell_vsthost::platform::query_platform_interface(vst3::Linux::IRunLoop::iid.data(), &from_platform),
            vst3::kResultOk);
  EXPECT_EQ(from_frame, from_platform);
  static_cast<vst3::FUnknown*>(from_frame)->release();
  static_cast<vst3::FUnknown*>(from_platform)->release();

  void* other = nullptr;
  EXPECT_EQ(frame->queryInterface(vst3::IPlugFrame::iid.data(), &other), vst3::kResultOk);
  EXPECT_EQ(other, frame);
  static_cast<vst3::FUnknown*>(other)->release();
  // A refused interface leaves the caller's pointer as it was.
  int marker = 0;
  // A known address put in beforehand shows whether the refused query writes to the caller's
  // pointer.
  other = &marker;
  EXPECT_EQ(frame->queryInterface(vst3::IPlugView::iid.data(), &other), vst3::kNoInterface);
  EXPECT_EQ(other, &marker);
}

TEST_F(WindowTest, ClosingFromTheServingThreadDetachesOnTheMainThread) {
  auto c = controller();
  const Window w = open_shown(c.get());
  std::atomic<bool> done{false};
  std::thread serving([&] {
    window::close_editor_on_main_thread();
    done = true;
  });
  // Pumps before joining because the detaching has to run on this thread; blocked in join() it
  // could not do that work.
  EXPECT_TRUE(pump_until([&] { return done.load(); }));
  serving.join();
  EXPECT_TRUE(recorder.has("removed main=1"));
  EXPECT_TRUE(pump_until([&] { return !probe.exists(w); }));
}

}  // namespace
}  // namespace window_test
