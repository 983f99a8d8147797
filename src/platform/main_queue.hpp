#pragma once
// The main queue and the application loop: work posted from any thread runs on the main thread,
// one item at a time, in posting order, while the loop runs.

#include "platform/task.hpp"

namespace tidewell_vsthost::platform {

// Any thread: queues the task and returns at once. Allocates; not for the block path. What the task
// captured goes with it on the main thread after it has run (or with the queue, if the process ends first).
void dispatch_async(Task task);

// Any thread but the main one: queues the task and returns after it has run on the main thread.
// (Called on the main thread, it runs the task directly rather than waiting for itself.)
void dispatch_sync(Task task);

// Main thread: runs the application loop (posted work, window events, plug-in descriptors and
// timers). Does not return in normal operation.
void run_application_loop();

}  // namespace tidewell_vsthost::platform
