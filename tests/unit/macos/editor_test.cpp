// The editor window on macOS, end to end through the shared window code: the AppKit messages of open,
// a second open, hide, resizeView and drop_editor, in order among the plug-in view's own calls, with
// every retain given back; and what each failure sends and releases.

// Before anything that brings in Xlib, whose None macro breaks the test framework's own None.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "fixtures/common/plain.hpp"
#include "fixtures/common/plugin_object.hpp"
#include "fixtures/editor/view.hpp"
#include "helper/window/window.hpp"
#include "standin_fixture.hpp"
#include "vst3/component.hpp"

namespace macos_test {
namespace {

namespace window = tidewell_vsthost::helper::window;
using fixture::editor::ViewScript;

// A view that embeds into an NSView (what a Mac plug-in's view answers).
ViewScript mac_view(ViewScript script = {}) {
  script.platform_type = "NSView";
  return script;
}

// Controller: an edit controller whose views report each call into the stand-in's log ("view: ..."),
// so that they show in order among the AppKit messages. Owned by its references.
class Controller final : public fixture::PluginObject<Controller, fixture::Plain<vst3::IEditController>> {
 public:
  explicit Controller(ViewScript script) : script_(script) {}

  vst3::IPlugView* createView(vst3::FIDString name) override {
    standin::note(std::string("view: createView ") + name);
    last_view = new fixture::editor::View(script_, [](const std::string& line) { standin::note("view: " + line); });
    return last_view;
  }

  fixture::editor::View* last_view = nullptr;  // valid while the test knows it lives

 private:
  ViewScript script_;
};

vst3::Ref<Controller> controller(ViewScript script) { return vst3::Ref<Controller>::adopt(new Controller(script)); }

std::string pointer_text(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%#jx", static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(pointer)));
  return text;
}

const Lines ACTIVATE{"NSApplication sharedApplication", "app respondsToSelector: activate", "app activate"};

Lines joined(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class MacEditor : public StandinTest {
 protected:
  void TearDown() override {
    window::drop_editor();
    StandinTest::TearDown();
  }
};

TEST_F(MacEditor, OpenMakesTheWindowAttachesTheViewToItsContentViewAndShowsIt) {
  const struct {
    ViewScript script;
    std::string init;
  } cases[] = {
      {mac_view({.size = {0, 0, 320, 240}}), "{0 0 320 240} 7 2 NO"},
      {mac_view({.size = {0, 0, 640, 480}, .resizable = true}), "{0 0 640 480} 15 2 NO"},
      {mac_view({.size = {10, 10, 10, 10}}), "{0 0 100 60} 7 2 NO"},  // at least 100 x 60
      {mac_view({.writes_size = false}), "{0 0 400 300} 7 2 NO"},     // a view that says nothing gets 400 x 300
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.init);
    restart();
    auto plugin = controller(c.script);
    const auto opened = window::open_with(plugin.get(), "Fixture Editor");
    ASSERT_TRUE(opened.has_value()) << opened.error();
    const Lines expected = joined(
        {"NSApplication sharedApplication", "view: createView editor", "view: isPlatformTypeSupported NSView",
         "view: getSize", "view: canResize", "NSWindow alloc",
         "window#1 initWithContentRect:styleMask:backing:defer: " + c.init, "window#1 setReleasedWhenClosed: NO",
         "NSString alloc", "string#1 initWithBytes:length:encoding: \"Fixture Editor\" 14 4",
         "window#1 setTitle: \"Fixture Editor\"", "string#1 release", "string#1 freed", "window#1 center",
         "window#1 retain", "view: setFrame set", "window#1 contentView",
         "view: attached NSView " + pointer_text(standin::object("view#1")) + " main=1 framed", "view: attached done",
         // Once attached, the view is asked its size again and compared with the window's content.
         "window#1 frame", "window#1 contentRectForFrameRect:", "view: getSize",
         "window#1 makeKeyAndOrderFront: nil"},
        ACTIVATE);
    EXPECT_EQ(calls_since_mark(), expected);
    EXPECT_EQ(standin::count_of("window#1"), 2);  // the record's retain and the frame's

    window::drop_editor();
    // removed, setFrame(null), off screen, then the record's window, view and frame go; the frame's
    // retain is the window's last.
    EXPECT_EQ(calls_since_mark(), (Lines{"view: removed main=1", "view: setFrame null", "window#1 orderOut: nil",
                                         "window#1 release", "view: view destroyed", "window#1 release",
                                         "window#1 freed"}));
    window::drop_editor();  // a second one does nothing
    EXPECT_EQ(calls_since_mark(), Lines{});
  }
}

TEST_F(MacEditor, ASecondOpenOnlyBringsTheWindowBackAndHideOnlyOrdersItOut) {
  auto plugin = controller(mac_view());
  ASSERT_TRUE(window::open_with(plugin.get(), "Fixture Editor").has_value());
  calls_since_mark();

  window::hide();
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 orderOut: nil"}));
  ASSERT_TRUE(window::open_with(plugin.get(), "Another Name").has_value());
  EXPECT_EQ(calls_since_mark(), joined({"window#1 makeKeyAndOrderFront: nil"}, ACTIVATE));
  ASSERT_TRUE(window::open_with(plugin.get(), "Another Name").has_value());
  EXPECT_EQ(calls_since_mark(), joined({"window#1 makeKeyAndOrderFront: nil"}, ACTIVATE));
}

TEST_F(MacEditor, TheFrameResizesTheContentThenTellsTheView) {
  auto plugin = controller(mac_view());
  ASSERT_TRUE(window::open_with(plugin.get(), "Fixture Editor").has_value());
  auto* view = plugin->last_view;
  calls_since_mark();

  vst3::ViewRect size{10, 10, 310, 210};
  EXPECT_EQ(view->frame()->resizeView(view, &size), vst3::kResultOk);
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 setContentSize: {300 200}", "view: onSize 10 10 310 210 main=1"}));
  EXPECT_EQ(view->frame()->resizeView(view, nullptr), vst3::kInvalidArgument);
  EXPECT_EQ(calls_since_mark(), Lines{});

  // From a plug-in thread: the view is told at once, the window on the main thread.
  vst3::ViewRect wider{0, 0, 500, 200};
  std::thread([&] { view->frame()->resizeView(nullptr, &wider); }).join();
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 retain", "dispatch_async_f main"}));
  EXPECT_EQ(standin::run_main_queue(), 1u);
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 setContentSize: {500 200}", "window#1 release"}));
}

TEST_F(MacEditor, AFailedOpenReleasesWhatItTookAndKeepsNoEditor) {
  const struct {
    std::string what;
    standin::Settings settings;
    ViewScript script;
    bool gives_controller;
    std::string error;
    Lines tail;  // the calls after the view's canResize (all of them when the view is never asked)
  } cases[] = {
      {"no application", {.no_application = true}, mac_view(), true, "there is no screen to show its window on",
       {"NSApplication sharedApplication"}},
      {"no controller", {}, mac_view(), false, "this plugin has no window of its own",
       {"NSApplication sharedApplication"}},
      {"a view for another system", {}, ViewScript{}, true, "its window isn't made for a Mac",
       {"NSApplication sharedApplication", "view: createView editor", "view: isPlatformTypeSupported NSView",
        "view: view destroyed"}},
      {"no content view", {.no_content_view = true}, mac_view(), true, "the window has no view",
       {"window#1 contentView", "window#1 release", "window#1 release", "window#1 freed", "view: view destroyed"}},
      {"attached fails", {}, mac_view({.attached_result = vst3::kResultFalse}), true, "its window wouldn't open",
       {"window#1 contentView", "view: attached NSView {content view} main=1 framed", "view: attached done", "window#1 release", "window#1 release", "window#1 freed", "view: view destroyed"}},
      {"a window that would not init", {.refuse_window = true}, mac_view(), true, "the window has no view",
       {"NSWindow alloc", "window#1 initWithContentRect:styleMask:backing:defer: {0 0 320 240} 7 2 NO",
        "view: setFrame set", "view: view destroyed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    standin::settings() = c.settings;
    auto plugin = controller(c.script);
    const auto opened = window::open_with(c.gives_controller ? plugin.get() : nullptr, "Fixture Editor");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), c.error);
    const Lines calls = standin::calls();
    const Lines tail(calls.end() - static_cast<long>(std::min(calls.size(), c.tail.size())), calls.end());
    Lines expected = c.tail;
    for (auto& line : expected) {
      if (const auto at = line.find("{content view}"); at != std::string::npos) {
        line.replace(at, 14, pointer_text(standin::object("view#1")));
      }
    }
    EXPECT_EQ(tail, expected);
    EXPECT_LE(standin::count_of("window#1"), 0);  // never made (-1), or freed (0)
    EXPECT_EQ(standin::faults(), Lines{});
    window::drop_editor();  // no editor was kept: nothing happens
    EXPECT_EQ(standin::calls(), calls);
  }
}

}  // namespace
}  // namespace macos_test
