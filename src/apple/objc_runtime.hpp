#pragma once
// The Objective-C runtime's C functions (libobjc): class and selector look-up, the two message
// senders and autorelease pools. The senders are declared without parameters and called only through send() (send.hpp),
// cast to the exact type of the method being called.

#include "apple/types.hpp"

namespace tidewell_vsthost::apple {

extern "C" {

// Any thread. Nil when no class of that name is registered.
Class objc_getClass(const char* name);

// Any thread. The registered selector of that name (registered now if it was not yet).
SEL sel_registerName(const char* name);

// The message senders. On x86-64 objc_msgSend serves every result returned in registers (up to 16
// bytes: ids, integers, doubles, NSSize, NSPoint); objc_msgSend_stret serves struct results returned
// in memory (NSRect), where the caller passes the result's address first. On arm64 (Apple silicon)
// objc_msgSend serves every result, since the address of a result returned in memory travels in its
// own register (x8) and leaves the arguments where they are; libobjc there has no objc_msgSend_stret
// (Apple's objc/message.h declares it for other processors only), so it is not declared for arm64.
void objc_msgSend(void);
#if defined(__x86_64__)
void objc_msgSend_stret(void);
#endif

// The calling thread: a new autorelease pool, and the marker that ends it (what @autoreleasepool
// compiles to). Popping a pool also pops any pushed after it on that thread.
void* objc_autoreleasePoolPush(void);
void objc_autoreleasePoolPop(void* pool);

}  // extern "C"

}  // namespace tidewell_vsthost::apple
