#pragma once
// The main queue and the application loop: work posted from any thread runs on the main thread,
// one item at a time, in posting order, while the loop runs.

namespace tidewell_vsthost::platform {

using Work = void (*)(void* context);

// Any thread: queues work(context) and returns at once.
void dispatch_async(void* context, Work work);

// Any thread but the main one: queues work(context) and returns after it has run on the main thread.
// (Called on the main thread, it runs the work directly rather than waiting for itself.)
void dispatch_sync(void* context, Work work);

// Main thread: runs the application loop (posted work, window events, plug-in descriptors and
// timers). Does not return in normal operation.
void run_application_loop();

}  // namespace tidewell_vsthost::platform
