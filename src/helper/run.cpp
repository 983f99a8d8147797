// run: load the bundle, name and create the instance, report the outcome in the first frame, then
// give the protocol to the serving thread and the main thread to the application loop.

#include "helper/run.hpp"

#include <cstdint>
#include <memory>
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

// Main thread: shares the instance with a new serving thread and runs the application loop.
// With `realtime`, the serving thread (only it) takes that priority first.
int serve_and_run_loop(std::unique_ptr<instance::Instance> instance, ProtocolDescriptors fds,
                       const std::optional<platform::RealtimeRequest>& realtime) {
  instance::SharedRef shared = std::move(instance);
  // The serving thread's whole life: serve until the process ends.
  auto thread = platform::Thread::start(SERVE_THREAD_NAME, SERVE_STACK_BYTES,
                                        [shared, fds = std::move(fds), realtime]() mutable {
                                          if (realtime) become_realtime(*realtime);
                                          serve(std::move(shared), std::move(fds));
                                        });
  if (!thread) return proto::STATUS_FAILED;  // both references go here; the last one tears the instance down
  platform::run_application_loop();
  thread.reset();  // detached: it keeps running
  return proto::STATUS_OK;
}

}  // namespace

int run(const std::string& bundle, const std::string& class_id, std::uint32_t rate, std::size_t max_block,
        const std::optional<platform::RealtimeRequest>& realtime) {
  // Before any plug-in code can run: a window system error of any plug-in must not end the helper,
  // and the frames get descriptors of their own.
  platform::guard_window_system_errors();
  auto fds = take_protocol_descriptors();
  if (!fds) return proto::STATUS_FAILED;
  auto instance = start_instance(fds->out.get(), bundle, class_id, rate, max_block);
  if (!instance) return proto::STATUS_FAILED;
  if (!platform::is_main_thread()) return proto::STATUS_FAILED;
  return serve_and_run_loop(std::move(instance), std::move(*fds), realtime);
}

}  // namespace tidewell_vsthost::helper
