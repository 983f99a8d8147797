#pragma once
// The platform seam: everything the program asks of the operating system beyond POSIX.
// Linux implementation in platform/linux, macOS in platform/macos.

#include "platform/bundle.hpp"      // module conventions and the bundle object
#include "platform/main_queue.hpp"  // main queue and application loop
#include "platform/threads.hpp"     // main-thread test, named threads
