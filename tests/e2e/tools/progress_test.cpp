// The progress bar: drawn on standard error when it is a terminal, absent when it is not.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tools/sound.hpp"
#include "support/bundle.hpp"
#include "test_paths.hpp"

extern char** environ;

namespace {

using namespace tools_test;
using test_support::TempDir;
using testing::HasSubstr;

std::string example_bundle() { return std::string(test_paths::examples) + "/TidewellGain.vst3"; }

// Runs tidewell with its standard error on a new terminal; what it wrote there, or nothing when it
// did not end within a minute (it is killed then).
std::optional<std::string> run_on_a_terminal(const std::vector<std::string>& args) {
  int terminal = -1;
  int side = -1;
  if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, side, 2);
  std::vector<char*> argv{const_cast<char*>("tidewell")};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, tools_paths::tidewell, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(side);
  if (spawned != 0) {
    ::close(terminal);
    return std::nullopt;
  }
  std::string written;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    pollfd p{terminal, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: the program's end of the terminal is closed
      written.append(buffer, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return written;
}

TEST(Progress, IsDrawnOnATerminalOnly) {
  const TempDir dir;
  write_sound(dir / "in.wav", signal(2, 48000, 48000 * 5));
  const std::vector<std::string> args{"render", dir / "in.wav", dir / "out.wav", "--plugin", example_bundle(), "--class", "Tidewell Gain",
                                      "--block", "256", "--timeout", "30"};

  const auto on_terminal = run_on_a_terminal(args);
  ASSERT_TRUE(on_terminal.has_value());
  EXPECT_THAT(*on_terminal, HasSubstr("in.wav ["));
  EXPECT_THAT(*on_terminal, HasSubstr("x real time"));
  EXPECT_THAT(*on_terminal, testing::ContainsRegex("[0-9]+%"));

  const auto piped = tidewell(args);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "") << "nothing of the bar when standard error is not a terminal";

  const auto quiet = run_on_a_terminal(
      {"render", dir / "in.wav", dir / "out.wav", "--plugin", example_bundle(), "--class", "Tidewell Gain", "--timeout", "30", "-q"});
  ASSERT_TRUE(quiet.has_value());
  EXPECT_EQ(*quiet, "");
}

}  // namespace
