// name_calling_thread on macOS: the one-argument pthread_setname_np. This file includes nothing that
// would bring in a <pthread.h> with a different declaration of the same C name.

#include "apple/pthread.hpp"

extern "C" int pthread_setname_np(const char* name);

namespace tidewell_vsthost::apple {

int name_calling_thread(const char* name) { return ::pthread_setname_np(name); }

}  // namespace tidewell_vsthost::apple
