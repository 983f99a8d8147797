// Linux threads: the main thread is the one whose id is the process id; names are cut to 15 bytes.

#include "platform/threads.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace tidewell_vsthost::platform {

bool is_main_thread() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

void name_calling_thread(std::string name) noexcept {
  if (name.size() > 15) name.resize(15);
  pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace tidewell_vsthost::platform
