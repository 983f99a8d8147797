#pragma once
// Instance: the one hosted effect: component, processor, optional controller, host-side objects and
// the Module that keeps the library loaded. Fixed after creation except `edits` and `changed`.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "helper/com/changes.hpp"
#include "helper/com/edits.hpp"
#include "helper/instance/channels.hpp"
#include "helper/instance/output_values.hpp"
#include "helper/instance/parent_values.hpp"
#include "helper/module/module.hpp"
#include "proto/changed_block.hpp"
#include "vst3/component.hpp"
#include "vst3/host.hpp"
#include "vst3/ref.hpp"

namespace tidewell_vsthost::helper::instance {

class Instance {
 public:
  // Main thread, before any other thread exists. Takes the module; on failure it is released here.
  static std::expected<std::unique_ptr<Instance>, std::string> create(module::Module module,
                                                                       const std::string& class_id,
                                                                       std::string name, std::uint32_t rate,
                                                                       std::size_t max_block);
  ~Instance();  // teardown: the plug-in calls, then the members in reverse order, the module last
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Serving thread: one block in place, the first min(left, right) samples of each channel; a block
  // longer than max block goes through the plug-in in consecutive pieces of at most max block, the
  // pending edits with the first. The parent's points (checked by the caller: known ids, offsets
  // within the block, values in 0..1; grouped by id, each id's in offset order) go with the piece each
  // falls in, at an offset relative to it, after the edits, and a parameter moving from a point in one
  // piece to a point in a later one gets points at the pieces' edges on that line, so the pieces move
  // as the whole block would; the last point of each id is kept for the controller.
  // The parent's stereo is mapped onto the plug-in's own main-bus channels and back. After a failure
  // the channels hold nothing the caller may send. A warm block allocates nothing.
  std::expected<void, std::string> process(std::span<float> left, std::span<float> right,
                                           std::span<const proto::Point> points = {});
  // Serving thread: the last value of each output parameter the plug-in reported in the last block,
  // in the order first reported; valid until the next block.
  std::span<const proto::OutputValue> block_outputs() const noexcept { return block_outputs_; }
  // Serving thread: the component's and the controller's state (the latter only for a separate controller).
  std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> get_state();
  // Serving thread.
  std::expected<void, std::string> set_state(std::span<const std::uint8_t> component,
                                             std::span<const std::uint8_t> controller);

  const std::string& name() const noexcept { return name_; }
  std::uint32_t latency() const noexcept { return latency_; }
  std::size_t max_block() const noexcept { return max_block_; }
  // The channels of the plug-in's main input and output bus, as read back at set-up.
  std::size_t input_channels() const noexcept { return inputs_.count(); }
  std::size_t output_channels() const noexcept { return outputs_.count(); }
  // Borrowed; null when the plug-in has no controller.
  vst3::IEditController* controller() const noexcept { return controller_.get(); }
  bool separate_controller() const noexcept { return separate_controller_; }
  // The output parameter values and the parent's values kept for the controller, for whoever gives
  // them to it on the main thread; null when the plug-in has no controller. Any thread.
  const std::shared_ptr<OutputValues>& output_values() const noexcept { return output_values_; }
  const std::shared_ptr<ParentValues>& parent_values() const noexcept { return parent_values_; }
  // Shared with the Handler; any thread.
  com::SharedEdits& edits() const noexcept { return *edits_; }
  std::atomic<bool>& changed() const noexcept { return *changed_; }

 private:
  // Connection: a separate controller wired to the component both ways. Owns one reference on each
  // side; going away, it disconnects both ways, then releases the controller side and the component side.
  struct Connection {
    vst3::Ref<vst3::IConnectionPoint> component_side;
    vst3::Ref<vst3::IConnectionPoint> controller_side;
    // Main thread. Nothing when either object has no connection point.
    static std::optional<Connection> between(vst3::Ref<vst3::IComponent>& component,
                                             vst3::Ref<vst3::IEditController>& controller);
    Connection(vst3::Ref<vst3::IConnectionPoint> component, vst3::Ref<vst3::IConnectionPoint> controller) noexcept
        : component_side(std::move(component)), controller_side(std::move(controller)) {}
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;
    ~Connection();
  };

  Instance() = default;
  // Main thread, during creation: buses, processing set-up, activation; the latency last.
  std::expected<void, std::string> set_up(std::uint32_t rate);
  // Serving thread: one piece of at most max block samples at `offset`, through the plug-in.
  vst3::tresult process_piece(std::span<float> left, std::span<float> right, std::size_t offset, std::size_t n,
                              vst3::IParameterChanges* changes);
  // Serving thread: the input changes of the piece at `offset` of n samples; null when it has none.
  vst3::IParameterChanges* changes_for_piece(std::span<const com::Edit> edits, std::span<const proto::Point> points,
                                             std::size_t offset, std::size_t n);
  // Serving thread: the last value of each output parameter the piece reported, kept for the
  // controller and for the block's reply.
  void forward_output_values();

  // Set during creation and fixed afterwards. Declared in reverse teardown order: after the destructor's
  // plug-in calls, the members go from the last to the first, so the module (first) goes last and no
  // plug-in code is unloaded while a plug-in object is held.
  std::optional<module::Module> module_;
  vst3::Ref<vst3::IComponentHandler> handler_;
  vst3::Ref<vst3::IHostApplication> host_;
  vst3::Ref<vst3::IEditController> controller_;
  vst3::Ref<vst3::IAudioProcessor> processor_;
  vst3::Ref<vst3::IComponent> component_;
  vst3::Ref<com::Changes> input_changes_;   // what a piece brings the processor, refilled for each piece
  vst3::Ref<com::Changes> output_changes_;  // what the processor reports, emptied before each piece
  std::vector<proto::OutputValue> block_outputs_;  // serving thread; room for OUTPUT_PARAMETERS_KEPT
  std::vector<proto::Point> piece_points_;         // serving thread; one piece's points, reused
  std::shared_ptr<OutputValues> output_values_;  // null without a controller
  std::shared_ptr<ParentValues> parent_values_;  // null without a controller
  std::shared_ptr<com::SharedEdits> edits_;
  std::shared_ptr<std::atomic<bool>> changed_;
  std::string name_;
  Channels inputs_;
  Channels outputs_;
  std::optional<Connection> connection_;  // released by the destructor itself, before terminate
  bool separate_controller_ = false;
  std::size_t max_block_ = 0;
  std::uint32_t latency_ = 0;
};

}  // namespace tidewell_vsthost::helper::instance
