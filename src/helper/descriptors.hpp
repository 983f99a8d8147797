#pragma once
// Owned file descriptors, and the moves that keep a plug-in's prints away from the helper's own
// output. Main thread, at start-up, before any plug-in code is loaded.

#include <utility>

namespace tidewell_vsthost::helper {

// Fd: one open file descriptor, closed when the Fd goes. Move-only; owned by whoever opened it.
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
  bool valid() const noexcept { return fd_ >= 0; }

  // Closes now and reports whether the close succeeded (a failed close can mean lost data).
  bool close() noexcept;

 private:
  void reset() noexcept;
  int fd_ = -1;
};

// A close-on-exec copy of fd numbered 3 or above, so that nothing done to the standard descriptors
// can replace it; invalid when fd is not open.
Fd private_copy_of(int fd) noexcept;

// Points descriptor 1 at standard error, or at /dev/null when there is no standard error, so that
// whatever a plug-in prints lands there instead of in the helper's own output.
void send_prints_to_stderr() noexcept;

// Points descriptor 0 at /dev/null (or leaves it closed), so that a plug-in reading its standard
// input cannot take the helper's input.
void take_stdin_from_null() noexcept;

}  // namespace tidewell_vsthost::helper
