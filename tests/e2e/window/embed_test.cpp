// Editors as most real Linux editors are made: on an X connection of their own, reparenting a
// window of their own into ours inside attached(), some of them learning their size only then.
// Through the real helper, where an X error on the editor's connection ends the process.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "editor_host.hpp"

namespace window_e2e {
namespace {

using window_test::XProbe;

// ServerLoad: a connection of its own that keeps the X server busy copying the whole screen, so that
// requests from several clients queue up together, as on a loaded desktop. Owns the connection and
// the thread that drives it; stops and joins it when destroyed.
class ServerLoad {
 public:
  ServerLoad() : thread_([this] { run(); }) {}
  ~ServerLoad() {
    stop_ = true;
    thread_.join();
  }
  ServerLoad(const ServerLoad&) = delete;
  ServerLoad& operator=(const ServerLoad&) = delete;

 private:
  void run() {
    XProbe own;
    if (!own.ok()) return;
    Display* d = own.display();
    const int screen = DefaultScreen(d);
    while (!stop_) {
      XImage* image = XGetImage(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                                static_cast<unsigned>(DisplayHeight(d, screen)), AllPlanes, ZPixmap);
      if (image != nullptr) XDestroyImage(image);
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each helper makes a new window and hands its id to a new view at once: a window the X server has
// not made yet when the editor's reparent arrives is a BadWindow error, and the end of the helper.
TEST(EmbeddingEditors, EveryFreshHelperEmbedsTheEditorAndServesAfterIt) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  const ServerLoad load;
  // The opens come one after another; each helper's input is closed at once and ten of them are
  // reaped together, so that a slow exit (a sanitizer's pause, say) is not paid a hundred times.
  constexpr int helpers = 100;
  constexpr int reaped_together = 10;
  for (int first = 0; first < helpers && !HasFailure(); first += reaped_together) {
    std::vector<std::unique_ptr<EditorHost>> ending;
    for (int n = first + 1; n <= first + reaped_together && !HasFailure(); ++n) {
      SCOPED_TRACE("helper " + std::to_string(n));
      EditorHost& host = *ending.emplace_back(std::make_unique<EditorHost>("Embedding Editor"));
      EXPECT_EQ(host.open(), done_frame());
      host.expect_block_served();
      EXPECT_TRUE(host.logged("embedded yes"));
      host.client().child().close_stdin();
    }
    for (std::size_t i = 0; i < ending.size(); ++i) {
      SCOPED_TRACE("helper " + std::to_string(first + 1 + static_cast<int>(i)));
      ending[i]->expect_clean_end();
    }
  }
}

// The editor learns its size inside attached: the window takes it, centred, before it is shown;
// an editor whose size did not change sees its window neither resized nor moved.
TEST(EmbeddingEditors, WindowTakesTheSizeTheEditorHasOnceAttached) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  const int screen_width = DisplayWidth(probe.display(), DefaultScreen(probe.display()));
  const int screen_height = DisplayHeight(probe.display(), DefaultScreen(probe.display()));
  const int x = (screen_width - 640) / 2;
  const int y = (screen_height - 480) / 2;
  const struct {
    const char* name;  // both 640 x 480 once attached
    std::vector<std::string> seen_by_editor;
  } cases[] = {
      // 32 x 32 before: resized where it was, then centred; nothing of it while on screen.
      {"Growing Editor",
       {"parent configured 640 480 at " + std::to_string((screen_width - 100) / 2) + " " +
            std::to_string((screen_height - 60) / 2),
        "parent configured 640 480 at " + std::to_string(x) + " " + std::to_string(y)}},
      {"Steady Editor", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHost host(c.name);
    EXPECT_EQ(host.open(), done_frame());
    const Window w = host.attached_window();
    EXPECT_TRUE(wait_until([&] { return probe.viewable(w); }));
    const auto a = probe.attributes(w);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 640);
    EXPECT_EQ(a->height, 480);
    EXPECT_EQ(a->x, x);
    EXPECT_EQ(a->y, y);
    host.expect_block_served();
    host.expect_clean_end();

    // What the editor saw happen to its parent from attached() up to the window's showing.
    EXPECT_EQ(host.log().lines_starting("parent configured "), c.seen_by_editor);
    EXPECT_TRUE(host.logged("parent shown"));
    EXPECT_EQ(host.log().lines_starting("onSize").size(), 0u);  // it has the size it reported
  }
}

}  // namespace
}  // namespace window_e2e
