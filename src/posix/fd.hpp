#pragma once
// Fd: one open POSIX file descriptor, the one owner of descriptors in every room that opens them
// (the helper's pipes and probes, the client's pipes, the platform's sandbox, the tools' files).
// Owns it and closes it when it goes; moved, never copied; owned by whoever opened it. Any thread,
// one at a time.

#include <utility>

namespace tidewell_vsthost::posix {

class Fd {
 public:
  Fd() noexcept = default;
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Closes it now (if open), ignoring how the close went.
  void reset() noexcept;
  // Closes it now and reports whether the close succeeded (a failed close can mean lost data).
  bool close() noexcept;
  // Gives the descriptor up to a new owner that closes it (a library call that takes it over).
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace tidewell_vsthost::posix
