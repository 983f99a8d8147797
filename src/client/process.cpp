#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "system.hpp"

namespace tidewell_vsthost::client {
namespace {

// SpawnSetup: the file actions and attributes of one posix_spawn call.
// Owns both (destroyed when it goes); lives only inside Process::spawn.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  posix_spawn_file_actions_t* actions() noexcept { return &actions_; }
  posix_spawnattr_t* attr() noexcept { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Moves a new descriptor of the parent's off 0, 1 and 2, which it got because the parent has closed
// that standard descriptor: left there, the child's dup2 of another end onto it would take it away,
// and a dup2 of it onto itself would leave it closed on exec. False (errno says why) when it cannot.
bool above_standard(Fd& fd) noexcept {
  if (fd.get() > 2) return true;
  Fd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) return false;
  fd = std::move(moved);
  return true;
}

// Wires the child's descriptor `target` as `how` says; the parent's end of a pipe goes to `parent_end`.
// The system's error number, or 0.
int wire(SpawnSetup& setup, int target, Stdio how, Fd& parent_end, std::vector<Fd>& child_ends) {
  if (how == Stdio::inherit) return 0;
  if (how == Stdio::null) {
    return posix_spawn_file_actions_addopen(setup.actions(), target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  Fd read_end;
  Fd write_end;
  // The child's input is the request channel, which a parent writes to without SIGPIPE.
  const bool made =
      target == 0 ? system::make_request_channel(read_end, write_end) : system::make_pipe(read_end, write_end);
  if (!made || !above_standard(read_end) || !above_standard(write_end)) return errno;
  if (target == 0 && !system::keep_from_sigpipe(write_end.get())) return errno;
  Fd& child_end = target == 0 ? read_end : write_end;
  const int error = posix_spawn_file_actions_adddup2(setup.actions(), child_end.get(), target);
  parent_end = std::move(target == 0 ? write_end : read_end);
  child_ends.push_back(std::move(child_end));
  return error;
}

// What the child's descriptor `fd` becomes: a standard descriptor the parent has closed cannot be
// inherited (macOS's posix_spawn refuses the whole start with EBADF then), so the child gets /dev/null
// there instead, on every system: its first open never lands on 0, 1 or 2 by chance.
Stdio usable(int fd, Stdio how) noexcept {
  if (how == Stdio::inherit && ::fcntl(fd, F_GETFD) == -1 && errno == EBADF) return Stdio::null;
  return how;
}

}  // namespace

std::expected<Process, std::string> Process::spawn(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args, SpawnPlan plan) {
  plan.input = usable(0, plan.input);
  plan.output = usable(1, plan.output);
  plan.errors = usable(2, plan.errors);
  Process child;
  std::vector<Fd> child_ends;  // closed here once the child has its copies
  SpawnSetup setup;
  int error = wire(setup, 0, plan.input, child.in_, child_ends);
  if (error == 0) error = wire(setup, 1, plan.output, child.out_, child_ends);
  if (error == 0) error = wire(setup, 2, plan.errors, child.err_, child_ends);
  // Nothing but 0, 1 and 2 reaches the child, whatever the parent left open without close-on-exec.
  auto flags = static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | system::new_session_flag());
  std::vector<int> inherited;
  for (const auto& [fd, how] : {std::pair{0, plan.input}, std::pair{1, plan.output}, std::pair{2, plan.errors}}) {
    if (how == Stdio::inherit) inherited.push_back(fd);
  }
  if (error == 0) error = system::keep_only_standard_descriptors(setup.actions(), flags, inherited);
  if (error != 0) return std::unexpected(std::strerror(error));

  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(setup.attr(), &all);
  posix_spawnattr_setsigmask(setup.attr(), &none);
  posix_spawnattr_setpgroup(setup.attr(), 0);  // where the system makes a process group instead of a session
  posix_spawnattr_setflags(setup.attr(), flags);

  const std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The parent's environment (all of it, or what the plan passes), less the names the plan sets, then
  // the plan's entries.
  const auto passed = [&plan](std::string_view name) {
    return std::any_of(plan.passed.begin(), plan.passed.end(), [name](std::string_view pass) {
      return pass.ends_with('*') ? name.starts_with(pass.substr(0, pass.size() - 1)) : name == pass;
    });
  };
  std::vector<char*> envp;
  for (char** entry = system::environment(); *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    if (plan.clean_environment && !passed(name)) continue;
    const bool replaced = std::any_of(plan.environment.begin(), plan.environment.end(), [&](const std::string& set) {
      return set.size() > name.size() && set.compare(0, name.size(), name) == 0 && set[name.size()] == '=';
    });
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& set : plan.environment) envp.push_back(const_cast<char*>(set.c_str()));
  envp.push_back(nullptr);

  error = ::posix_spawn(&child.pid_, path.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data());
  if (error != 0) {
    child.pid_ = -1;
    return std::unexpected(std::strerror(error));
  }
  return child;
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      ending_(std::exchange(other.ending_, std::nullopt)),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, -1);
    ending_ = std::exchange(other.ending_, std::nullopt);
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
  }
  return *this;
}

Process::~Process() { kill_and_reap(); }

bool Process::reap(bool block) noexcept {
  if (!running()) return true;
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (got == pid_) {
      ending_ = Ending::of_wait_status(status);
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    // Not our child any more (the parent ignores SIGCHLD, so the system reaped it): gone, how unknown.
    ending_ = Ending{};
    return true;
  }
}

std::optional<Ending> Process::wait_until(Deadline until) noexcept {
  // Short sleeps: a child whose output has ended is normally gone within a few milliseconds.
  auto step = std::chrono::microseconds(200);
  while (!reap(false)) {
    const auto now = Clock::now();
    if (now >= until) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(step, until - now));
    step = std::min<std::chrono::microseconds>(step * 2, std::chrono::milliseconds(20));
  }
  return ending_;
}

Ending Process::kill_and_reap() noexcept {
  if (pid_ <= 0) return Ending{};
  if (running() && !reap(false)) {
    // Its group too: what the plug-in started goes with it (the child leads a group of its own).
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  return *ending_;
}

}  // namespace tidewell_vsthost::client
