#pragma once
// Threads as the platform gives them: the main-thread test and named threads with a chosen stack size.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/task.hpp"

namespace tidewell_vsthost::platform {

// Any thread: true on the process's main thread.
bool is_main_thread() noexcept;

// The calling thread: gives it `name`, cut to what the system keeps (Linux 15 bytes, macOS 63). A
// thread the system will not name goes on unnamed. Every Thread calls it first of all.
void name_calling_thread(std::string name) noexcept;

// Thread: a started thread. Owns its handle; the thread is detached when the Thread is dropped,
// so it keeps running unjoined.
class Thread {
 public:
  // What the thread runs; it owns what it captured, and the new thread owns it.
  using Body = Task;

  // Any thread: starts body() on a new thread with the given name (cut to what the platform allows)
  // and stack size; nothing when the thread could not be started (the body is then dropped here).
  static std::optional<Thread> start(const char* name, std::size_t stack_bytes, Body body);

  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) = delete;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

 private:
  struct Handle;
  explicit Thread(std::unique_ptr<Handle> handle) noexcept;
  std::unique_ptr<Handle> handle_;
};

}  // namespace tidewell_vsthost::platform
