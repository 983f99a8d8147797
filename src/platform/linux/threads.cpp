// Linux threads: the main thread is the one whose id is the process id; names are cut to 15 bytes.

#include "platform/threads.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace tidewell_vsthost::platform {

bool is_main_thread() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

struct Thread::Handle {
  pthread_t id;
};

std::optional<Thread> Thread::start(const char* name, std::size_t stack_bytes, Body body, void* context) {
  struct Start {
    Body body;
    void* context;
    std::string name;
  };
  auto* start = new Start{body, context, std::string(name).substr(0, 15)};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete start;
    return std::nullopt;
  }
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t id;
  const int failed = pthread_create(
      &id, &attr,
      [](void* raw) -> void* {
        auto* s = static_cast<Start*>(raw);
        // The new thread names itself, so the name is in place before its body runs.
        pthread_setname_np(pthread_self(), s->name.c_str());
        const Body b = s->body;
        void* c = s->context;
        delete s;
        b(c);
        return nullptr;
      },
      start);
  pthread_attr_destroy(&attr);
  if (failed != 0) {
    delete start;
    return std::nullopt;
  }
  return Thread(new Handle{id});
}

Thread::Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

Thread::~Thread() {
  if (handle_ != nullptr) {
    pthread_detach(handle_->id);
    delete handle_;
  }
}

}  // namespace tidewell_vsthost::platform
