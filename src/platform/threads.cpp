// Linux threads: the main thread is the one whose id is the process id; names are cut to 15 bytes.

#include "platform/threads.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace tidewell_vsthost::platform {

bool is_main_thread() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

// Thread::Handle: the started thread's id; owned by its Thread, which detaches the thread when it goes.
struct Thread::Handle {
  pthread_t id;
};

namespace {

// Start: what a new thread needs before its body runs. Made by Thread::start, owned and freed by the
// new thread once it has started (by Thread::start when it could not start).
struct Start {
  Thread::Body body;
  std::string name;
};

void* thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  // The new thread names itself, so the name is in place before its body runs.
  pthread_setname_np(pthread_self(), start->name.c_str());
  Thread::Body body = std::move(start->body);
  start.reset();
  body();
  return nullptr;
}

// AttrGuard: a thread attribute object, destroyed when the guard goes.
struct AttrGuard {
  pthread_attr_t attr;
  bool ready = pthread_attr_init(&attr) == 0;
  ~AttrGuard() {
    if (ready) pthread_attr_destroy(&attr);
  }
};

}  // namespace

std::optional<Thread> Thread::start(const char* name, std::size_t stack_bytes, Body body) {
  auto start = std::make_unique<Start>(Start{std::move(body), std::string(name).substr(0, 15)});
  AttrGuard attr;
  if (!attr.ready || pthread_attr_setstacksize(&attr.attr, stack_bytes) != 0) return std::nullopt;
  pthread_t id;
  if (pthread_create(&id, &attr.attr, thread_main, start.get()) != 0) return std::nullopt;
  (void)start.release();  // the new thread owns it now
  return Thread(std::make_unique<Handle>(Handle{id}));
}

Thread::Thread(std::unique_ptr<Handle> handle) noexcept : handle_(std::move(handle)) {}

Thread::Thread(Thread&& other) noexcept = default;

Thread::~Thread() {
  if (handle_) pthread_detach(handle_->id);
}

}  // namespace tidewell_vsthost::platform
