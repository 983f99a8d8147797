#pragma once
// libdispatch (in libSystem): the main queue, the ways to put work on it now or later, and the time
// values of the latter. Work on the main queue runs on the main thread, one item at a time, in
// posting order, while the main thread runs the application (or dispatch_main).

#include <cstdint>

namespace tidewell_vsthost::apple {

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_function_t = void (*)(void* context);
// A point in time on the default (uptime) clock, in libdispatch's own encoding.
using dispatch_time_t = std::uint64_t;

// `now` as the base of dispatch_time.
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;

extern "C" {

// The main queue object; its address is the queue.
extern dispatch_queue_s _dispatch_main_q;

// Any thread: queues work(context) and returns at once.
void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// Any thread but the one the queue runs on (that deadlocks): queues work(context) and returns after
// it has run.
void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// Any thread: the time `delta` nanoseconds after `when`.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);

// Any thread: queues work(context) once `when` has come (with a leeway of a tenth of the wait, at least
// a millisecond) and returns at once.
void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work);

// Main thread: serves the main queue for the rest of the process; does not return.
void dispatch_main(void);

}  // extern "C"

inline dispatch_queue_t main_queue() noexcept { return &_dispatch_main_q; }

}  // namespace tidewell_vsthost::apple
