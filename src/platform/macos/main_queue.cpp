// The macOS main queue and application loop: libdispatch's main queue, served by NSApplication's run
// loop on the main thread, with the accessory activation policy (no Dock icon, no menu bar).

#include "platform/main_queue.hpp"

#include <memory>
#include <utility>

#include "apple/appkit.hpp"
#include "apple/dispatch.hpp"
#include "apple/send.hpp"
#include "platform/macos/retained.hpp"
#include "platform/threads.hpp"

namespace tidewell_vsthost::platform {

namespace {

// Main thread, from the main queue: runs a posted task, which then goes with what it captured.
void run_posted(void* context) {
  const std::unique_ptr<Task> task(static_cast<Task*>(context));
  (*task)();
}

// Main thread, from the main queue: runs a task that its poster still owns and waits for.
void run_waited_for(void* context) { (*static_cast<Task*>(context))(); }

}  // namespace

void dispatch_async(Task task) {
  apple::dispatch_async_f(apple::main_queue(), new Task(std::move(task)), &run_posted);
}

void dispatch_sync(Task task) {
  // The main queue runs on this very thread: waiting for it here would never end.
  if (is_main_thread()) {
    task();
    return;
  }
  apple::dispatch_sync_f(apple::main_queue(), &task, &run_waited_for);
}

void run_application_loop() {
  auto app = macos::Retained::retain(apple::send<apple::id>(apple::class_named("NSApplication"), "sharedApplication"));
  if (!app) {
    // Without an application object there are no windows, but posted work must still run.
    apple::dispatch_main();
    return;
  }
  (void)apple::send<apple::BOOL>(app.get(), "setActivationPolicy:", apple::ACTIVATION_POLICY_ACCESSORY);
  apple::send<void>(app.get(), "run");
  // run returned (it does not in normal operation): the application object is let go here.
}

}  // namespace tidewell_vsthost::platform
