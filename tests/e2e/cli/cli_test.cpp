// The command line of the built helper: the usage line and the UTF-8 check of the arguments.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "e2e/support/process.hpp"
#include "test_paths.hpp"

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr auto DEADLINE = 30s;
constexpr const char* USAGE = "tidewell-vst scan <bundle> | run <bundle> <class id> <rate> <max block>\n";

test_support::Exit run_helper(const Args& args) {
  Args argv{test_paths::helper};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::run_process(test_paths::helper, argv, DEADLINE);
}

TEST(Cli, BadCommandLinesGetTheUsageLine) {
  const Args cases[] = {
      {},
      {"Scan", "b"},
      {"RUN", "b", "c", "48000", "512"},
      {"help"},
      {"--help"},
      {"scan"},
      {"probe", "net"},
      {"probe"},
      {"run", "b", "c", "48000"},
      {"run", "b", "c", "-1", "512"},
      {"run", "b", "c", "+", "512"},
      {"run", "b", "c", "4294967296", "512"},
      {"run", "b", "c", "48000", ""},
      {"run", "b", "c", "48000", "1.0"},
      {"probe", "copy", "x"},
  };
  for (const Args& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const auto exit = run_helper(args);
    EXPECT_FALSE(exit.timed_out);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, USAGE);
  }
}

TEST(Cli, AnArgumentThatIsNotUtf8StopsBeforeAnyCommand) {
  const auto dir = std::filesystem::path(testing::TempDir()) / ("tidewell-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "written").string();

  struct Case {
    Args argv;  // argv[0] included
  };
  const Case cases[] = {
      {{test_paths::helper, "\xff"}},
      {{test_paths::helper, "scan", "b\xc3"}},
      {{test_paths::helper, "run", "b", "c", "48000", "5\x80" "12"}},
      // The probe would write the file if it ran.
      {{test_paths::helper, "probe", "write", target, "\xed\xa0\x80"}},
      {{test_paths::helper, "probe", "write", target + "\xc0\xaf"}},
      // The program path counts too.
      {{"tidewell-vst\xfe", "probe", "write", target}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.argv));
    const auto exit = test_support::run_process(test_paths::helper, c.argv, DEADLINE);
    EXPECT_FALSE(exit.timed_out);
    EXPECT_EQ(exit.status, 101);
    EXPECT_EQ(exit.out, "");
    EXPECT_NE(exit.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a command ran";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
