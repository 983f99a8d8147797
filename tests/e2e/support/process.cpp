#include "e2e/support/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Pipe: both ends of one pipe, closed on the parent's side when it goes unless taken.
// Owned by spawn() until the child's ends are handed over.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
};

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void set_nonblocking(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is available now; closes the fd at its end or on an error.
void drain(int& fd, std::string& into) {
  char buffer[65536];
  while (fd >= 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return;
    } else {
      close_fd(fd);
    }
  }
}

}  // namespace

Child Child::spawn(const std::string& path, const std::vector<std::string>& argv, const SpawnOptions& options) {
  // A child that dies early must not take the test down with SIGPIPE when the test writes to it.
  static std::once_flag ignore_sigpipe;
  std::call_once(ignore_sigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });

  std::optional<Pipe> in;
  if (options.stdin_pipe) in.emplace();
  Pipe out;
  Pipe err;
  if (options.nonblocking_ends) {
    // The flag belongs to the open file the child inherits, as when a parent hands over such ends.
    if (in) set_nonblocking(in->read);
    set_nonblocking(out.write);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in) {
    posix_spawn_file_actions_adddup2(&actions, in->read, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);

  // The child starts with default signal handling and nothing blocked, whatever the test runner set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  // A variable the test sets replaces the test's own (a child reading the first of two would miss it).
  const auto set_by_test = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::any_of(options.env.begin(), options.env.end(),
                       [&](const std::string& e) { return e.starts_with(name) && e.size() > name.size() && e[name.size()] == '='; });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!set_by_test(*e)) env.push_back(*e);
  }
  for (const auto& e : options.env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  Child child;
  child.started_ = Clock::now();
  const int error = ::posix_spawn(&child.pid_, path.c_str(), &actions, &attr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    child.pid_ = -1;
    throw std::runtime_error("posix_spawn " + path + ": " + std::strerror(error));
  }
  if (in) child.in_ = std::exchange(in->write, -1);
  child.out_ = std::exchange(out.read, -1);
  child.err_ = std::exchange(err.read, -1);
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      started_(other.started_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
    pid_ = std::exchange(other.pid_, -1);
    in_ = std::exchange(other.in_, -1);
    out_ = std::exchange(other.out_, -1);
    err_ = std::exchange(other.err_, -1);
    started_ = other.started_;
  }
  return *this;
}

Child::~Child() {
  close_fd(in_);
  kill_and_reap();
  close_fd(out_);
  close_fd(err_);
}

void Child::kill_and_reap() noexcept {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool Child::write_stdin(std::string_view bytes) {
  while (!bytes.empty()) {
    if (in_ < 0) return false;
    const ssize_t put = ::write(in_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

void Child::close_stdin() noexcept { close_fd(in_); }

Exit Child::finish(std::chrono::milliseconds deadline, std::string_view input) {
  const auto until = Clock::now() + deadline;
  Exit exit;
  if (input.empty()) close_stdin();
  set_nonblocking(in_);
  set_nonblocking(out_);
  set_nonblocking(err_);

  // Feed the input and collect both outputs until both outputs end.
  while ((out_ >= 0 || err_ >= 0) && Clock::now() < until) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_ >= 0) fds[count++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[count++] = {err_, POLLIN, 0};
    if (in_ >= 0) fds[count++] = {in_, POLLOUT, 0};
    const int ready = ::poll(fds, count, remaining_ms(until));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    drain(out_, exit.out);
    drain(err_, exit.err);
    if (in_ >= 0) {
      const ssize_t put = ::write(in_, input.data(), input.size());
      if (put > 0) input.remove_prefix(static_cast<std::size_t>(put));
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) close_stdin();
    }
  }
  close_stdin();

  // Wait for the exit itself; a child can close its outputs and still run.
  int wait_status = 0;
  while (pid_ > 0) {
    const pid_t done = ::waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      break;
    }
    if (done < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    if (Clock::now() >= until) {
      exit.timed_out = true;
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  exit.elapsed = Clock::now() - started_;

  // Whatever the child left in the pipes before it ended.
  drain(out_, exit.out);
  drain(err_, exit.err);
  close_fd(out_);
  close_fd(err_);

  if (WIFEXITED(wait_status)) exit.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) exit.signal = WTERMSIG(wait_status);
  return exit;
}

Exit run_process(const std::string& path, const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                 std::string_view input, const SpawnOptions& options) {
  SpawnOptions with_input = options;
  if (!input.empty()) with_input.stdin_pipe = true;
  return Child::spawn(path, argv, with_input).finish(deadline, input);
}

}  // namespace test_support
