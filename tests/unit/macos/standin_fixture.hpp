#pragma once
// StandinTest: the base of the macOS layer's tests. Each test starts from a fresh stand-in and ends
// with no fault recorded and nothing left on the main queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/macos/standin/standin.hpp"

namespace macos_test {

using Lines = std::vector<std::string>;

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::reset(); }
  void TearDown() override {
    EXPECT_EQ(standin::faults(), Lines{});
    EXPECT_EQ(standin::pending(), 0u) << "work left on the main queue";
    // Whatever is left goes before the next test's reset; a stopped timer's last item frees its state.
    standin::fire_deferred();
    standin::run_main_queue();
    EXPECT_EQ(standin::deferred(), 0u) << "a timer still runs";
  }

  // A fresh stand-in within a test (one case of a table), marks included.
  void restart() {
    standin::reset();
    mark_ = 0;
  }

  // The calls recorded since the last mark (all of them the first time), then a new mark.
  Lines calls_since_mark() {
    const Lines all = standin::calls();
    Lines recent(all.begin() + static_cast<long>(std::min(mark_, all.size())), all.end());
    mark_ = all.size();
    return recent;
  }

 private:
  std::size_t mark_ = 0;
};

}  // namespace macos_test
