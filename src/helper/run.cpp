// run: load the bundle, name and create the instance, report the outcome in the first frame, then give
// the instance and the protocol to the serving thread and the main thread to the application loop. A
// serving thread that asks the real-time broker starts first, and settles before the plug-in loads.

#include "helper/run.hpp"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "helper/instance/instance.hpp"
#include "helper/io.hpp"
#include "helper/module/module.hpp"
#include "helper/realtime_env.hpp"
#include "helper/serve.hpp"
#include "helper/instance/shared.hpp"
#include "platform/platform.hpp"
#include "proto/class_id.hpp"
#include "proto/frame.hpp"
#include "proto/status.hpp"

namespace tidewell_vsthost::helper {
namespace {

inline constexpr const char* SERVE_THREAD_NAME = "tidewell-vst-serve";
inline constexpr std::size_t SERVE_STACK_BYTES = 2 * 1024 * 1024;
inline constexpr std::string_view UNNAMED = "VST plugin";

// Main thread, before the serving thread exists: one error frame to the parent. Failures are
// ignored (there is nobody left to tell), and nothing goes to standard error.
void send_error(int out, std::string_view text) { (void)write_frame_to(out, proto::reply::ERROR, text); }

// Main thread: the ready frame, latency then name.
bool send_ready(int out, const instance::Instance& instance) {
  return write_frame_to(out, proto::reply::READY, proto::ready_bytes(instance.latency(), instance.name()));
}

// Main thread: the listed name of the class, else the generic one.
std::string display_name(const module::Module& module, const std::string& bundle, const std::string& class_id) {
  for (EffectInfo& found : module.effects(bundle)) {
    if (proto::equal_ignoring_ascii_case(found.cid, class_id)) return std::move(found.name);
  }
  return std::string(UNNAMED);
}

// Main thread, before any loop runs: loads the bundle, makes the instance and sends the first frame;
// null when it cannot serve (the error frame sent where there is a reason to give).
std::unique_ptr<instance::Instance> start_instance(int out, const std::string& bundle, const std::string& class_id,
                                                   std::uint32_t rate, std::size_t max_block) {
  // The application loop, which gives each event a pool, has not started: what the plug-in
  // autoreleases while it loads and starts (or is torn down on failure) is freed on the way out.
  const platform::AutoreleasePool pool;
  auto module = module::Module::load(bundle);
  if (!module) {
    send_error(out, module.error());
    return nullptr;
  }
  std::string name = display_name(*module, bundle, class_id);
  auto instance = instance::Instance::create(std::move(*module), class_id, std::move(name), rate, max_block);
  if (!instance) {
    send_error(out, instance.error());
    return nullptr;
  }
  if (!send_ready(out, **instance)) return nullptr;  // the instance is torn down on the way out
  return std::move(*instance);
}

// Work: what the serving thread serves. A plain value, moved once from the main thread to it.
struct Work {
  instance::SharedRef shared;
  ProtocolDescriptors fds;
};

// Handoff: the serving thread's start in two steps. It settles its priority first, letting go of the
// real-time broker's connection (which must happen before the main thread loads any plug-in code, so
// that no plug-in ever holds a way out to the system's bus); then it takes the work, waiting for it
// when it started first. Shared by the two threads.
class Handoff {
 public:
  // Serving thread, once: its priority is settled.
  void settle() {
    {
      const std::lock_guard lock(mutex_);
      settled_ = true;
    }
    changed_.notify_all();
  }
  // Main thread: waits for settle(). Bounded: settling asks the broker with a deadline on each call.
  void wait_until_settled() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return settled_; });
  }
  // Main thread, once: the work, or nothing when there is none (the serving thread then ends).
  void give(std::optional<Work> work) {
    {
      const std::lock_guard lock(mutex_);
      work_ = std::move(work);
      given_ = true;
    }
    changed_.notify_all();
  }
  // Serving thread: waits for give() and takes what it gave.
  std::optional<Work> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return given_; });
    return std::move(work_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool settled_ = false;
  bool given_ = false;
  std::optional<Work> work_;
};

}  // namespace

int run(const std::string& bundle, const std::string& class_id, std::uint32_t rate, std::size_t max_block,
        std::optional<RealtimePlan> realtime) {
  // Before any plug-in code can run: a window system error of any plug-in must not end the helper,
  // and the frames get descriptors of their own.
  platform::guard_window_system_errors();
  auto fds = take_protocol_descriptors();
  if (!fds) return proto::STATUS_FAILED;
  if (!platform::is_main_thread()) return proto::STATUS_FAILED;
  // The serving thread's whole life: its priority (only its own), then serving until the process ends.
  const bool holds_broker = realtime && realtime->broker;
  const auto handoff = std::make_shared<Handoff>();
  std::optional<platform::Thread> thread;
  const auto start_serving = [&] {
    auto started = platform::Thread::start(SERVE_THREAD_NAME, SERVE_STACK_BYTES,
                                           [handoff, realtime = std::move(realtime)]() mutable {
                                             if (realtime) become_realtime(std::move(*realtime));
                                             handoff->settle();
                                             if (auto work = handoff->take()) serve(std::move(work->shared), std::move(work->fds));
                                           });
    if (!started) return false;
    thread.emplace(std::move(*started));
    return true;
  };
  // A connection to the broker must be gone before any plug-in code runs: then the serving thread
  // starts first and the main thread waits for it to settle. Otherwise it starts once the instance is
  // there, and the plug-in loads in a process of one thread, as it would alone.
  if (holds_broker) {
    if (!start_serving()) return proto::STATUS_FAILED;
    handoff->wait_until_settled();
  }
  auto instance = start_instance(fds->out.get(), bundle, class_id, rate, max_block);
  if (!instance) {
    handoff->give(std::nullopt);
    return proto::STATUS_FAILED;
  }
  // Both the serving thread and the main thread hold the instance; the last reference tears it down.
  const instance::SharedRef shared = std::move(instance);
  handoff->give(Work{shared, std::move(*fds)});
  if (!thread && !start_serving()) return proto::STATUS_FAILED;
  platform::run_application_loop();
  thread.reset();  // detached: it keeps running
  return proto::STATUS_OK;
}

}  // namespace tidewell_vsthost::helper
