#pragma once
// Child processes started with posix_spawn, with pipes on their standard descriptors.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "deadline.hpp"
#include "ending.hpp"
#include "posix/fd.hpp"

namespace tidewell_vsthost::client {

using posix::Fd;

// What one of the child's standard descriptors is: a pipe to or from the parent, /dev/null, or the
// parent's own.
enum class Stdio { pipe, null, inherit };

// SpawnPlan: what the child's standard input, output and error are. A plain value.
struct SpawnPlan {
  Stdio input = Stdio::pipe;
  Stdio output = Stdio::pipe;
  Stdio errors = Stdio::inherit;
  // "NAME=value" entries that replace (or add to) the parent's environment for the child.
  std::vector<std::string> environment;
  // Whether the child gets only the parent's variables named in `passed` (a name, or a prefix ending
  // in '*') besides `environment`, rather than all of them.
  bool clean_environment = false;
  std::vector<std::string> passed;
};

// Process: one child started with posix_spawn (no shell), inheriting only its three standard
// descriptors, and the parent's ends of the pipes on them. Owns the process and those ends: a child
// still running when the Process goes is killed and reaped. Owned by a Helper or a scan; one thread.
class Process {
 public:
  // Starts `program` with `args` after argv[0] (which is the program's path), in a session of its own
  // with no controlling terminal (a terminal's Ctrl-C goes to the parent, which ends it, and the child
  // cannot take the terminal's foreground), with default signal handling.
  // The system's reason when it cannot be started.
  static std::expected<Process, std::string> spawn(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args, SpawnPlan plan);

  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const noexcept { return pid_; }
  bool running() const noexcept { return pid_ > 0 && !ending_; }
  // The parent's ends: the child's input (to write), output and errors (to read); empty unless piped.
  Fd& input() noexcept { return in_; }
  Fd& output() noexcept { return out_; }
  Fd& errors() noexcept { return err_; }

  // Waits until the deadline for the child to end by itself and reaps it; nothing while it still runs.
  std::optional<Ending> wait_until(Deadline until) noexcept;
  // Kills the child (unless it has ended) and reaps it.
  Ending kill_and_reap() noexcept;

 private:
  Process() = default;
  // Reaps the child if it has ended (or, with `block`, once it has); true when it is reaped.
  bool reap(bool block) noexcept;

  pid_t pid_ = -1;
  std::optional<Ending> ending_;
  Fd in_;
  Fd out_;
  Fd err_;
};

}  // namespace tidewell_vsthost::client
