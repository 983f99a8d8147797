// The stand-in's pthread_main_np and one-argument pthread_setname_np, defined as the machine sees
// them: an int result in the low half of RAX, garbage above it. This file includes no header that
// declares either name (glibc's <pthread.h> declares a two-argument pthread_setname_np), so nothing
// here contradicts the 64-bit results; the real src/apple/pthread_name.cpp calls the second.

#include <cstdint>

#include "unit/macos/standin/narrow.hpp"
#include "unit/macos/standin/thread_calls.hpp"

extern "C" {

std::uint64_t pthread_main_np(void) { return standin::with_garbage_above(standin::main_thread_answer()); }

std::uint64_t pthread_setname_np(const char* name) { return standin::with_garbage_above(standin::thread_named(name)); }

}  // extern "C"
