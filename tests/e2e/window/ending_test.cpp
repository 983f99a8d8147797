// The end of serving while the main thread is stuck inside a plug-in's editor: the parent still
// sees the end of output and the helper still ends.

#include "editor_host.hpp"

namespace window_e2e {
namespace {

using window_test::XProbe;

TEST(EditorEnding, StuckEditorCannotKeepTheHelperAliveAfterItsInputEnds) {
  XProbe probe;
  ASSERT_TRUE(probe.ok());
  EditorHost host("Stuck Editor");
  EXPECT_EQ(host.open(), error_frame("its window didn't open in time"));
  host.expect_block_served();  // the main thread is inside attached() for good

  host.client().child().close_stdin();
  EXPECT_TRUE(host.client().output_ends(20s));
  const Exit exit = host.client().finish(20s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.err, "");
  EXPECT_FALSE(host.logged("attached done"));
}

}  // namespace
}  // namespace window_e2e
