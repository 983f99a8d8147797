#include "ending.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <string_view>
#include <utility>

namespace tidewell_vsthost::client {
namespace {

// The signals that end a process, in the words glibc describes them with (lower case, as in a
// sentence): the same text on every system, where the C library's own descriptions differ (macOS
// adds the number) or are a GNU extension.
constexpr std::array<std::pair<int, std::string_view>, 20> SIGNAL_WORDS{{
    {SIGHUP, "hangup"},
    {SIGINT, "interrupt"},
    {SIGQUIT, "quit"},
    {SIGILL, "illegal instruction"},
    {SIGTRAP, "trace/breakpoint trap"},
    {SIGABRT, "aborted"},
    {SIGBUS, "bus error"},
    {SIGFPE, "floating point exception"},
    {SIGKILL, "killed"},
    {SIGUSR1, "user defined signal 1"},
    {SIGSEGV, "segmentation fault"},
    {SIGUSR2, "user defined signal 2"},
    {SIGPIPE, "broken pipe"},
    {SIGALRM, "alarm clock"},
    {SIGTERM, "terminated"},
    {SIGXCPU, "CPU time limit exceeded"},
    {SIGXFSZ, "file size limit exceeded"},
    {SIGVTALRM, "virtual timer expired"},
    {SIGPROF, "profiling timer expired"},
    {SIGSYS, "bad system call"},
}};

std::string signal_words(int number) {
  for (const auto& [signal, words] : SIGNAL_WORDS) {
    if (signal == number) return std::string(words);
  }
  return "signal " + std::to_string(number);
}

}  // namespace

Ending Ending::of_wait_status(int status) noexcept {
  if (WIFEXITED(status)) return {How::exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {How::signaled, WTERMSIG(status)};
  return {};
}

std::string Ending::text() const {
  switch (how) {
    case How::exited:
      return "it exited with status " + std::to_string(code);
    case How::signaled:
      return "it crashed (" + signal_words(code) + ")";
    case How::unknown:
      break;
  }
  return "it ended";
}

}  // namespace tidewell_vsthost::client
