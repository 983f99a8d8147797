// The editor as the parent drives it: open_editor and hide_editor frames, the window they put on the
// X server, failures answered without ending the run, the deadline, and the close at the end.

#include "editor_host.hpp"

namespace window_e2e {
namespace {

using window_test::XProbe;

TEST(EditorRequests, OpenHideAndOpenAgainShowOneWindowAndTheEndDetachesTheView) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  EditorHost host("Editor");

  EXPECT_EQ(host.hide(), done_frame());  // before any open: nothing to hide
  EXPECT_EQ(host.attached_window(), 0u);

  EXPECT_EQ(host.open(), done_frame());
  const Window w = host.attached_window();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(wait_until([&] { return probe.viewable(w); }));
  EXPECT_TRUE(probe.sized(w, 320, 240));
  EXPECT_EQ(probe.fetched_name(w), "Editor");
  EXPECT_TRUE(host.logged("createView editor main=1"));

  EXPECT_EQ(host.open(), done_frame());  // already open: brought to the front
  host.expect_block_served();
  EXPECT_EQ(host.hide(), done_frame());
  EXPECT_TRUE(wait_until([&] { return probe.unmapped(w); }));
  EXPECT_EQ(host.open(), done_frame());
  EXPECT_TRUE(wait_until([&] { return probe.viewable(w); }));
  EXPECT_EQ(host.log().lines_starting("createView").size(), 1u);
  EXPECT_EQ(host.log().lines_starting("attached X11EmbedWindowID").size(), 1u);
  EXPECT_FALSE(host.logged("removed main=1"));

  // End of input while shown: the view is detached on the main thread before the process ends.
  host.expect_clean_end();
  const long removed = host.index_of("removed main=1");
  ASSERT_GE(removed, 0);
  EXPECT_LT(removed, host.index_of("setFrame null"));
  EXPECT_TRUE(wait_until([&] { return !probe.exists(w); }));
}

TEST(EditorRequests, ContentSizeFollowsTheView) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  const struct {
    const char* name;
    int width;
    int height;
  } cases[] = {{"Zero Editor", 100, 60}, {"Sizeless Editor", 400, 300}, {"Resizable Editor", 320, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHost host(c.name);
    EXPECT_EQ(host.open(), done_frame());
    const Window w = host.attached_window();
    EXPECT_TRUE(wait_until([&] { return probe.viewable(w); }));
    EXPECT_TRUE(probe.sized(w, c.width, c.height));
    EXPECT_EQ(probe.fetched_name(w), c.name);
    host.expect_clean_end();
  }
}

TEST(EditorRequests, FailuresAreAnsweredAndServingGoesOn) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"No Editor", "this plugin has no window of its own"},
      {"No Controller", "this plugin has no window of its own"},
      {"Mac Editor", "its window isn't made for a Mac"},
      {"Refusing Editor", "its window wouldn't open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHost host(c.name);
    EXPECT_EQ(host.open(), error_frame(c.text));
    host.expect_block_served();
    EXPECT_EQ(host.open(), error_frame(c.text));  // nothing was kept: it is tried again
    EXPECT_EQ(host.hide(), done_frame());
    host.expect_clean_end();
    EXPECT_FALSE(host.logged("removed main=1"));
  }
}

TEST(EditorRequests, WithoutAScreenOpenFailsAndServingGoesOn) {
  std::optional<EditorHost> host;
  {
    WithoutDisplay no_display;
    host.emplace("Editor");
  }
  EXPECT_EQ(host->open(), error_frame("there is no screen to show its window on"));
  host->expect_block_served();
  EXPECT_EQ(host->hide(), done_frame());
  EXPECT_FALSE(host->logged("createView editor main=1"));  // no view is made without a screen
  host->expect_clean_end();
}

TEST(EditorRequests, WindowThatTakesTooLongIsReportedAndTheNextRequestIsServed) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  EditorHost host("Slow Editor");
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(host.open(), error_frame("its window didn't open in time"));
  // The answer came at the deadline, not before (no wall-clock speed is asserted here).
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 9s);

  host.expect_block_served();  // while the main thread is still inside attached()

  // The late open still completes, and a hide posted after it is applied after it.
  EXPECT_EQ(host.hide(), done_frame());
  EXPECT_TRUE(host.logged("attached done"));
  const Window w = host.attached_window();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(wait_until([&] { return probe.unmapped(w); }));
  EXPECT_EQ(host.open(), done_frame());
  EXPECT_TRUE(wait_until([&] { return probe.viewable(w); }));
  EXPECT_EQ(host.log().lines_starting("createView").size(), 1u);
  host.expect_clean_end();
  EXPECT_TRUE(host.logged("removed main=1"));
}

TEST(EditorRequests, EditorRunLoopServesDescriptorAndTimersOnTheMainThread) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  EditorHost host("Looping Editor");
  EXPECT_EQ(host.open(), done_frame());
  EXPECT_TRUE(host.logged("register fd 0 timer 0 once 0"));
  EXPECT_TRUE(wait_until([&] {
    return host.logged("onFDIsSet main=1") && host.log().lines_starting("onTimer main=1").size() == 3 &&
           host.logged("once unregister 0");
  }));
  EXPECT_EQ(host.log().lines_starting("once onTimer").size(), 1u);
  host.expect_clean_end();
  // At the end the view unregisters; each handler is then held by the view alone.
  EXPECT_TRUE(host.logged("unregister fd 0 timer 0 counts 1 1"));
  for (const auto& line : host.log().lines()) EXPECT_EQ(line.find("main=0"), std::string::npos) << line;
}

TEST(EditorRequests, RunLoopServesThePluginBeforeAnyEditorExists) {
  EditorHost host("Host Timer");
  EXPECT_TRUE(host.logged("factory setHostContext run loop yes"));
  EXPECT_TRUE(host.logged("host register timer 0 main=1"));
  EXPECT_TRUE(wait_until([&] { return host.log().lines_starting("host onTimer main=1").size() == 3; }));
  host.expect_block_served();
  host.expect_clean_end();
}

}  // namespace
}  // namespace window_e2e
