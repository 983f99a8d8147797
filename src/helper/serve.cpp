#include "helper/serve.hpp"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "helper/controller/requests.hpp"
#include "helper/window/editor_job.hpp"
#include "platform/platform.hpp"
#include "proto/changed_block.hpp"
#include "proto/conversion.hpp"
#include "proto/frame.hpp"

namespace tidewell_vsthost::helper {
namespace {

// RequestServer: carries out requests against the instance and keeps `notified`. Borrows the
// instance and the output; lives on the serving thread for one serve_requests call.
class RequestServer {
 public:
  RequestServer(const instance::SharedRef& shared, Output& out)
      : shared_(shared), instance_(*shared), out_(out), parameters_(shared),
        outputs_tail_(4 + instance::OUTPUT_PARAMETERS_KEPT * proto::OUTPUT_VALUE_SIZE) {}

  // Serving thread: one request, answered; false when a frame could not be written.
  bool serve(std::uint8_t tag, proto::Payload& payload) {
    switch (tag) {
      case proto::request::BLOCK:
        return block(payload);
      case proto::request::SET_STATE:
        return set_state(payload.bytes());
      case proto::request::STATE:
        return state();
      case proto::request::OPEN_EDITOR:
      case proto::request::HIDE_EDITOR:
        return editor(tag == proto::request::OPEN_EDITOR);
      case proto::request::CHANGED_BLOCK:
        return changed_block(payload);
      case proto::request::PARAMETERS:
        return answer(proto::reply::PARAMETERS, parameters_.list());
      case proto::request::TEXT_OF_VALUE:
        return text_of(payload.bytes());
      case proto::request::VALUE_OF_TEXT:
        return value_of(payload.bytes());
      default:
        return out_.write_frame(proto::reply::ERROR, "an unknown request");
    }
  }

 private:
  bool block(proto::Payload& payload) {
    const auto block = proto::block_of(payload);
    if (!block) return out_.write_frame(proto::reply::ERROR, "not a block");
    // Processed in place, the request payload has become the reply: same cookie, same layout.
    const auto processed = instance_.process(block->left, block->right);
    notice();
    return processed ? out_.write_frame(proto::reply::BLOCK, std::as_const(payload).bytes())
                     : out_.write_frame(proto::reply::ERROR, processed.error());
  }

  // A block with the parent's points: checked whole before anything is processed; the reply is the
  // processed request's head and the block's output values, in one write.
  bool changed_block(proto::Payload& payload) {
    const auto block = proto::changed_block_of(payload);
    if (!block) return out_.write_frame(proto::reply::ERROR, "not a block with changes");
    const auto points = parameters_.points_of(*block);
    if (!points) return out_.write_frame(proto::reply::ERROR, points.error());
    const auto processed = instance_.process(block->left, block->right, *points);
    notice();
    if (!processed) return out_.write_frame(proto::reply::ERROR, processed.error());
    const std::size_t tail = proto::write_output_values(outputs_tail_, instance_.block_outputs());
    return out_.write_frame(proto::reply::CHANGED_BLOCK, block->head, std::span(outputs_tail_).first(tail));
  }

  // One notice per fetched state: right behind the first block reply that follows a reported change,
  // in the same write, so the parent finds it with the reply and needs no call to look for it.
  void notice() {
    if (notified_ || !instance_.changed().load()) return;
    notified_ = true;
    out_.follow_next_with(proto::reply::CHANGE_NOTICE);
  }

  bool text_of(std::span<const std::uint8_t> payload) {
    const auto request = proto::text_request_of(payload);
    if (!request) return out_.write_frame(proto::reply::ERROR, "not a value to write as text");
    return answer(proto::reply::TEXT, parameters_.text_of(*request));
  }

  bool value_of(std::span<const std::uint8_t> payload) {
    const auto request = proto::value_request_of(payload);
    if (!request) return out_.write_frame(proto::reply::ERROR, "not a text to read as a value");
    const auto value = parameters_.value_of(*request);
    return value ? out_.write_frame(proto::reply::VALUE, proto::value_bytes(*value))
                 : out_.write_frame(proto::reply::ERROR, value.error());
  }

  // The reply `tag` with the text, or the error.
  bool answer(std::uint8_t tag, const std::expected<std::string, std::string>& result) {
    return result ? out_.write_frame(tag, *result) : out_.write_frame(proto::reply::ERROR, result.error());
  }

  bool set_state(std::span<const std::uint8_t> payload) {
    const auto parts = proto::state_of(payload);
    if (!parts) return out_.write_frame(proto::reply::ERROR, "not a state");
    // Values the parent gave before this state must reach the controller before it, not after: once
    // restored, a stale one would leave the controller disagreeing with the processor.
    parameters_.settle_parent_values();
    const auto restored = instance_.set_state(parts->component, parts->controller);
    return restored ? out_.write_frame(proto::reply::DONE, std::span<const std::uint8_t>())
                    : out_.write_frame(proto::reply::ERROR, restored.error());
  }

  bool state() {
    // The controller's part must agree with the values the parent gave the processor.
    parameters_.settle_parent_values();
    const auto [component, controller] = instance_.get_state();
    notified_ = false;
    return out_.write_frame(proto::reply::STATE, proto::state_bytes(component, controller));
  }

  bool editor(bool show) {
    const auto result = window::request_editor(shared_, show);
    return result ? out_.write_frame(proto::reply::DONE, std::span<const std::uint8_t>())
                  : out_.write_frame(proto::reply::ERROR, result.error());
  }

  const instance::SharedRef& shared_;
  instance::Instance& instance_;
  Output& out_;
  controller::ParameterRequests parameters_;
  std::vector<std::uint8_t> outputs_tail_;  // a changed block's reply tail, room for every output value kept
  bool notified_ = false;
};

// The largest payload storage kept between requests: blocks of up to half a million samples.
constexpr std::size_t KEPT_PAYLOAD = 4 * 1024 * 1024;

}  // namespace

void serve_requests(const instance::SharedRef& shared, Input& in, Output& out) {
  RequestServer server(shared, out);
  // One payload for every request: a block allocates nothing once the first block of its size was read.
  proto::Payload payload(0);
  for (;;) {
    std::array<std::uint8_t, proto::HEADER_SIZE> header_bytes;
    if (!in.read_exact(header_bytes)) break;
    const proto::Header header = proto::header_of(header_bytes);
    if (header.length > proto::MAX_FRAME) break;
    // Read in full before the tag is looked at, so no request can desynchronise the stream.
    payload.resize(header.length);
    if (!in.read_exact(payload.bytes())) break;
    {
      // No loop of the system's turns on this thread: what the plug-in autoreleases while serving this
      // request is freed when it has been answered.
      const platform::AutoreleasePool pool;
      if (!server.serve(header.tag, payload)) break;
    }
    // A large state is not kept for the rest of the run.
    if (payload.capacity() > KEPT_PAYLOAD) payload.release();
  }
  out.flush();  // a failure here changes nothing: serving ends either way
}

void serve(instance::SharedRef shared, ProtocolDescriptors fds) {
  {
    Input in(fds.in.get());
    Output out(fds.out.get());
    serve_requests(shared, in, out);
  }
  // The parent sees the end of output now, whatever the main thread is doing.
  (void)fds.out.close();
  (void)fds.in.close();
  // A main thread stuck in the plug-in gets a bounded time; the process ends either way.
  (void)window::close_editor_on_main_thread();
  // Other threads (the main loop, the plug-in's) still run: end the process without running static
  // destructors under them. `shared` is deliberately still held: the instance is not torn down.
  platform::remove_private_temp();
  ::_exit(0);
}

}  // namespace tidewell_vsthost::helper
