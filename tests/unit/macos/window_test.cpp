// The window verbs of the seam on macOS: which AppKit messages each one sends, with which arguments,
// on which thread, and that every retain it takes is given back.

#include <thread>

#include "platform/platform.hpp"
#include "standin_fixture.hpp"

namespace macos_test {
namespace {

namespace platform = tidewell_vsthost::platform;

using MacWindow = StandinTest;

TEST_F(MacWindow, CreateMakesATitledClosableWindowThatClosingNeverFrees) {
  const struct {
    double width, height;
    bool resizable;
    std::string init;
  } cases[] = {
      {400, 300, false, "window#1 initWithContentRect:styleMask:backing:defer: {0 0 400 300} 7 2 NO"},
      {100, 60, true, "window#1 initWithContentRect:styleMask:backing:defer: {0 0 100 60} 15 2 NO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.init);
    restart();
    {
      auto window = platform::Window::create(c.width, c.height, c.resizable);
      ASSERT_TRUE(window);
      EXPECT_EQ(window.content(), standin::object("view#1"));
      EXPECT_EQ(calls_since_mark(),
                (Lines{"NSWindow alloc", c.init, "window#1 setReleasedWhenClosed: NO", "window#1 contentView"}));
    }
    EXPECT_EQ(calls_since_mark(), (Lines{"window#1 release", "window#1 freed"}));
  }
}

TEST_F(MacWindow, VerbsSendTheirMessagesWithNilSenders) {
  auto window = platform::Window::create(320, 240, false);
  calls_since_mark();
  window.set_title("Caf\xC3\xA9 Delay");
  window.center();
  window.show();
  window.hide();
  window.resize(300, 200);
  EXPECT_EQ(calls_since_mark(), (Lines{"NSString alloc", "string#1 initWithBytes:length:encoding: \"Caf\xC3\xA9 Delay\" 11 4",
                                       "window#1 setTitle: \"Caf\xC3\xA9 Delay\"", "string#1 release", "string#1 freed",
                                       "window#1 center", "window#1 makeKeyAndOrderFront: nil",
                                       "window#1 orderOut: nil", "window#1 setContentSize: {300 200}"}));
}

TEST_F(MacWindow, ATitleThatIsNotUtf8LeavesTheTitleAlone) {
  auto window = platform::Window::create(320, 240, false);
  calls_since_mark();
  window.set_title("Bad\xFF");
  // The failed init frees the string itself; nothing is released twice and no nil title is set.
  EXPECT_EQ(calls_since_mark(),
            (Lines{"NSString alloc", "string#1 initWithBytes:length:encoding: \"Bad\xFF\" 4 4", "string#1 freed"}));
}

TEST_F(MacWindow, EachHoldIsARetainAndTheLastOneOffTheMainThreadIsPostedToIt) {
  auto window = platform::Window::create(320, 240, false);
  calls_since_mark();
  auto held = window.share();
  EXPECT_EQ(standin::count_of("window#1"), 2);
  window = {};
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 retain", "window#1 release"}));

  // The last hold goes on another thread: the release waits for the main thread.
  std::thread([h = std::move(held)]() mutable { h = {}; }).join();
  EXPECT_EQ(calls_since_mark(), (Lines{"dispatch_async_f main"}));
  EXPECT_EQ(standin::count_of("window#1"), 1);
  EXPECT_EQ(standin::run_main_queue(), 1u);
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 release", "window#1 freed"}));
}

TEST_F(MacWindow, AResizeOffTheMainThreadIsMadeThereWithAHoldOfItsOwn) {
  auto window = platform::Window::create(320, 240, false);
  calls_since_mark();
  std::thread([&] { window.resize(640, 480.5); }).join();
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 retain", "dispatch_async_f main"}));
  EXPECT_EQ(standin::run_main_queue(), 1u);
  EXPECT_EQ(calls_since_mark(), (Lines{"window#1 setContentSize: {640 480.5}", "window#1 release"}));
  EXPECT_EQ(standin::count_of("window#1"), 1);
}

TEST_F(MacWindow, AWindowThatWouldNotInitIsEmptyAndSendsNothingMore) {
  standin::settings().refuse_window = true;
  auto window = platform::Window::create(320, 240, true);
  EXPECT_FALSE(window);
  window.set_title("x");
  window.show();
  EXPECT_EQ(window.content(), nullptr);
  auto held = window.share();
  EXPECT_FALSE(held);
  EXPECT_EQ(calls_since_mark(),
            (Lines{"NSWindow alloc", "window#1 initWithContentRect:styleMask:backing:defer: {0 0 320 240} 15 2 NO"}));
}

TEST_F(MacWindow, ActivationUsesActivateWhereTheSystemHasIt) {
  const struct {
    bool has_activate;
    Lines calls;
  } cases[] = {
      {true, {"NSApplication sharedApplication", "app respondsToSelector: activate", "app activate"}},
      {false,
       {"NSApplication sharedApplication", "app respondsToSelector: activate", "app activateIgnoringOtherApps: YES"}},
  };
  for (const auto& c : cases) {
    restart();
    standin::settings().has_activate = c.has_activate;
    platform::activate_application();
    EXPECT_EQ(standin::calls(), c.calls);
  }
}

TEST_F(MacWindow, TheScreenIsThereWhenTheApplicationIs) {
  EXPECT_STREQ(platform::view_type(), "NSView");
  EXPECT_TRUE(platform::open_screen());
  standin::settings().no_application = true;
  EXPECT_FALSE(platform::open_screen());
  platform::activate_application();  // nothing to activate, nothing sent to nil
  EXPECT_EQ(standin::calls(), (Lines{"NSApplication sharedApplication", "NSApplication sharedApplication",
                                     "NSApplication sharedApplication"}));
}

}  // namespace
}  // namespace macos_test
