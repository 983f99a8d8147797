#pragma once
// The macOS thread functions beyond POSIX: the main-thread test, and naming the calling thread.

namespace tidewell_vsthost::apple {

extern "C" {

// Any thread: 1 on the process's main thread, 0 elsewhere, -1 while threads are not set up yet.
int pthread_main_np(void);

}  // extern "C"

// Any thread: pthread_setname_np(name), which on macOS names only the calling thread and keeps at
// most 63 bytes. Reached through this function because the C name means a two-argument function
// in other systems' <pthread.h>, which the callers include; only pthread_name.cpp declares it.
int name_calling_thread(const char* name);

}  // namespace tidewell_vsthost::apple
