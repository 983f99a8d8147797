// Threads on POSIX threads, as both ports start them: a named thread with a chosen stack size,
// detached when its Thread goes. Each port has its main-thread test and its way of naming a thread.

#include "platform/threads.hpp"

#include <pthread.h>

#include <memory>
#include <string>
#include <utility>

namespace tidewell_vsthost::platform {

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

// The new thread, first of all: its name is in place before its body runs.
void* thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  name_calling_thread(std::move(start->name));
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
  auto start = std::make_unique<Start>(Start{std::move(body), std::string(name)});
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
