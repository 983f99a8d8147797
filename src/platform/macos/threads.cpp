// macOS threads: the main-thread test is pthread_main_np; a thread names itself (macOS names only
// the calling thread) with up to 63 bytes of its name.

#include "platform/threads.hpp"

#include <string>

#include "apple/pthread.hpp"

namespace tidewell_vsthost::platform {

bool is_main_thread() noexcept { return apple::pthread_main_np() == 1; }

void name_calling_thread(std::string name) noexcept {
  // What macOS keeps of a thread name: 64 bytes with the terminator.
  if (name.size() > 63) name.resize(63);
  (void)apple::name_calling_thread(name.c_str());  // a thread without its name still serves
}

}  // namespace tidewell_vsthost::platform
