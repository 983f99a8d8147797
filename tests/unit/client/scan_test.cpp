// scan() against the stand-in: reports read with a JSON parser, the helper's own reason on failure,
// and a deadline that ends a scan that hangs.

#include <chrono>
#include <gtest/gtest.h>
#include <string>

#include "client_paths.hpp"
#include "tidewell/client/scan.hpp"
#include "unit/client/no_children.hpp"

namespace {

using namespace tidewell_vsthost::client;
using namespace std::chrono_literals;
using Kind = Failure::Kind;

Result<std::vector<EffectInfo>> scan_standin(const std::string& behaviour, std::chrono::milliseconds deadline = 5s) {
  return scan(behaviour, deadline, client_paths::standin);
}

TEST(Scan, ReadsEveryReportLineAndIgnoresWhatThePluginPrinted) {
  const auto effects = scan_standin("two");
  ASSERT_TRUE(effects.has_value()) << effects.error().message;
  const std::vector<EffectInfo> expected{
      {"two", "00000000000000000000000000000001", "One", "V", "Fx"},
      {"two", "00000000000000000000000000000002", "Two \"2\"", "", "Fx|Delay"},
  };
  EXPECT_EQ(*effects, expected);

  const auto none = scan_standin("none");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(Scan, FailuresSayWhy) {
  struct Case {
    std::string behaviour;
    Kind kind;
    std::string message;
  } cases[] = {
      {"refuse", Kind::refused, "couldn't load it: no such file"},
      {"garbage", Kind::garbled, "it wrote a line that isn't a class report: this is not a report"},
      {"missing-field", Kind::garbled,
       R"(it wrote a line that isn't a class report: {"path":"x","cid":"00000000000000000000000000000001","name":"One"})"},
      {"crash", Kind::crashed, "it crashed (segmentation fault)"},
      {"hang", Kind::stopped_answering, "it stopped answering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    const auto before = std::chrono::steady_clock::now();
    // Short only where the deadline is what ends it; a loaded machine may be slow to run the rest.
    const auto effects = scan_standin(c.behaviour, c.kind == Kind::stopped_answering ? 300ms : 20s);
    ASSERT_FALSE(effects.has_value());
    EXPECT_EQ(effects.error().kind, c.kind);
    EXPECT_EQ(effects.error().message, c.message);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s) << "a generous bound: it ended, it did not hang";
    EXPECT_TRUE(client_test::no_children());
  }
}

}  // namespace
