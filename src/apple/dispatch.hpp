#pragma once
// libdispatch (in libSystem): the main queue and the two ways to put work on it. Work on the main
// queue runs on the main thread, one item at a time, in posting order, while the main thread runs
// the application (or dispatch_main).

namespace tidewell_vsthost::apple {

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_function_t = void (*)(void* context);

extern "C" {

// The main queue object; its address is the queue.
extern dispatch_queue_s _dispatch_main_q;

// Any thread: queues work(context) and returns at once.
void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// Any thread but the one the queue runs on (that deadlocks): queues work(context) and returns after
// it has run.
void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// Main thread: serves the main queue for the rest of the process; does not return.
void dispatch_main(void);

}  // extern "C"

inline dispatch_queue_t main_queue() noexcept { return &_dispatch_main_q; }

}  // namespace tidewell_vsthost::apple
