// Autorelease pools on macOS: a scope pushes a pool when it opens and pops exactly that pool when it
// closes, nested scopes pop in reverse order, and a thread of ours keeps its pools to itself.

#include <future>
#include <memory>

#include "apple/objc_runtime.hpp"
#include "platform/platform.hpp"
#include "standin_fixture.hpp"

namespace macos_test {
namespace {

namespace platform = tidewell_vsthost::platform;

using MacAutoreleasePool = StandinTest;

TEST_F(MacAutoreleasePool, AScopePopsThePoolItsPushReturned) {
  {
    const platform::AutoreleasePool outer;
    standin::note("outer work");
    {
      const platform::AutoreleasePool inner;
      standin::note("inner work");
    }
    standin::note("more outer work");
  }
  EXPECT_EQ(standin::calls(),
            (Lines{"objc_autoreleasePoolPush -> pool#1", "outer work", "objc_autoreleasePoolPush -> pool#2", "inner work",
                   "objc_autoreleasePoolPop pool#2", "more outer work", "objc_autoreleasePoolPop pool#1"}));
}

TEST_F(MacAutoreleasePool, AThreadOfOursPopsItsOwnPoolWhileTheMainThreadHoldsOne) {
  auto done = std::make_shared<std::promise<void>>();  // shared: the thread may still hold it as the test ends
  auto finished = done->get_future();
  {
    const platform::AutoreleasePool main_pool;
    auto thread = platform::Thread::start("pool-test", 2 * 1024 * 1024, [done] {
      {
        const platform::AutoreleasePool request;
        standin::note("serving");
      }
      done->set_value();
    });
    ASSERT_TRUE(thread.has_value());
    finished.wait();
  }
  EXPECT_EQ(standin::calls(),
            (Lines{"objc_autoreleasePoolPush -> pool#1", "pthread_setname_np \"pool-test\"",
                   "objc_autoreleasePoolPush -> pool#2", "serving", "objc_autoreleasePoolPop pool#2",
                   "objc_autoreleasePoolPop pool#1"}));
}

// The stand-in's own check, without which the tests above could not fail on a wrong pop.
TEST_F(MacAutoreleasePool, TheStandInReportsAPopOfAnythingButTheInnermostPool) {
  void* outer = tidewell_vsthost::apple::objc_autoreleasePoolPush();
  void* inner = tidewell_vsthost::apple::objc_autoreleasePoolPush();
  tidewell_vsthost::apple::objc_autoreleasePoolPop(outer);
  int foreign = 0;
  tidewell_vsthost::apple::objc_autoreleasePoolPop(&foreign);
  EXPECT_EQ(standin::faults(),
            (Lines{"objc_autoreleasePoolPop of pool#1, not the innermost pool this thread pushed",
                   "objc_autoreleasePoolPop of a foreign pointer, not the innermost pool this thread pushed"}));
  tidewell_vsthost::apple::objc_autoreleasePoolPop(inner);
  tidewell_vsthost::apple::objc_autoreleasePoolPop(outer);
  restart();  // the faults above were the point
}

}  // namespace
}  // namespace macos_test
