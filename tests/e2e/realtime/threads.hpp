#pragma once
// The threads of a running process as the kernel schedules them, and its limits, read from /proc: for
// the tests that check which thread runs at real-time priority (and for the stand-in broker).

#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace realtime_test {

// SCHED_OTHER, SCHED_FIFO and SCHED_RR (what the real-time broker grants) as /proc reports them.
inline constexpr int ORDINARY = 0;
inline constexpr int FIFO = 1;
inline constexpr int ROUND_ROBIN = 2;

// ThreadScheduling: one thread's name, policy and real-time priority. A plain value.
struct ThreadScheduling {
  pid_t tid = 0;
  std::string name;
  int policy = -1;
  int priority = -1;
};

// The threads of `pid` (none when it is gone).
inline std::vector<ThreadScheduling> threads_of(pid_t pid) {
  std::vector<ThreadScheduling> threads;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    ThreadScheduling thread;
    thread.tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
    std::getline(std::ifstream(entry.path() / "comm"), thread.name);
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    // Fields after the name in parentheses, from the third (state) on: rt_priority is the 40th, policy the 41st.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    if (values.size() < 39) continue;
    thread.priority = std::stoi(values[37]);
    thread.policy = std::stoi(values[38]);
    threads.push_back(thread);
  }
  return threads;
}

// The thread of `pid` with this name (the kernel keeps 15 bytes of it).
inline std::optional<ThreadScheduling> thread_named(pid_t pid, const std::string& name) {
  for (const ThreadScheduling& thread : threads_of(pid)) {
    if (thread.name == name.substr(0, 15)) return thread;
  }
  return std::nullopt;
}

// The process's main thread.
inline std::optional<ThreadScheduling> main_thread_of(pid_t pid) {
  for (const ThreadScheduling& thread : threads_of(pid)) {
    if (thread.tid == pid) return thread;
  }
  return std::nullopt;
}

// The soft and hard value of one of the process's limits, as /proc/PID/limits words them ("unlimited"
// or a number), by the limit's name there (e.g. "Max realtime priority"); empty when not found.
inline std::pair<std::string, std::string> limit_of(pid_t pid, const std::string& name) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.starts_with(name)) {
      std::istringstream fields(line.substr(name.size()));
      std::string soft, hard;
      fields >> soft >> hard;
      return {soft, hard};
    }
  }
  return {};
}

}  // namespace realtime_test
