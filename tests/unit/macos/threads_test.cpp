// Threads and the clock on macOS: the main-thread test, a thread that names itself before its body
// runs and gets the stack it asked for, the one-argument pthread_setname_np behind the naming, and the
// uptime clock read in nanoseconds.

#include <pthread.h>

#include <future>

#include "apple/pthread.hpp"
#include "platform/platform.hpp"
#include "standin_fixture.hpp"

namespace macos_test {
namespace {

namespace platform = tidewell_vsthost::platform;

using MacThreads = StandinTest;

TEST_F(MacThreads, AThreadNamesItselfThenRunsItsBodyOnItsOwnStack) {
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {
      {"tidewell-vst-serve", "tidewell-vst-serve"},
      {std::string(70, 'n'), std::string(63, 'n')},  // what macOS keeps of a longer name
  };
  for (const auto& c : cases) {
    restart();
    std::promise<std::pair<bool, std::size_t>> seen;
    auto thread = platform::Thread::start(c.name.c_str(), 2 * 1024 * 1024, [&seen] {
      standin::note("body");
      pthread_attr_t attr;
      std::size_t stack = 0;
      if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
      }
      seen.set_value({platform::is_main_thread(), stack});
    });
    ASSERT_TRUE(thread.has_value());
    const auto [on_main, stack] = seen.get_future().get();
    EXPECT_FALSE(on_main);
    EXPECT_GE(stack, 2u * 1024 * 1024);
    EXPECT_EQ(standin::calls(), (Lines{"pthread_setname_np \"" + c.kept + "\"", "body"}));
  }
  EXPECT_TRUE(platform::is_main_thread());
}

TEST_F(MacThreads, NamingTheCallingThreadIsTheOneArgumentSetnameAndItsAnswer) {
  namespace apple = tidewell_vsthost::apple;
  const struct {
    const char* name;
    int answer;
  } cases[] = {
      {"tidewell-vst-serve", 0},
      {"too long for some systems", 63},  // ENAMETOOLONG on macOS, passed back as it came
  };
  for (const auto& c : cases) {
    restart();
    standin::settings().thread_name_result = c.answer;
    EXPECT_EQ(apple::name_calling_thread(c.name), c.answer);
    EXPECT_EQ(standin::calls(), (Lines{std::string("pthread_setname_np \"") + c.name + "\" on the main thread"}));
  }
}

TEST_F(MacThreads, TheUptimeClockReadsTheRawUptimeInNanoseconds) {
  standin::settings().uptime_ns = 5'000'000'123;
  EXPECT_EQ(platform::UptimeClock::now().time_since_epoch(), std::chrono::nanoseconds(5'000'000'123));
  standin::settings().uptime_ns = 0;
  const auto first = platform::UptimeClock::now();
  EXPECT_LE(first, platform::UptimeClock::now());
}

}  // namespace
}  // namespace macos_test
