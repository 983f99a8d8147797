// Creation, set-up and teardown of the hosted instance. Every plug-in call here runs on the main
// thread, during run start-up, before the serving thread exists.

#include "helper/instance/instance.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "helper/com/handler.hpp"
#include "helper/com/host_app.hpp"
#include "proto/class_id.hpp"
#include "platform/platform.hpp"
#include "vst3/factory.hpp"

namespace tidewell_vsthost::helper::instance {
namespace {

// Early: what creation holds before the instance is assembled; owns the module, the name, the host
// and the component until they move into the Instance. Declared so that a failure releases them in
// the order component, host, name, module, by going out of scope.
struct Early {
  std::optional<module::Module> module;
  std::string name;
  vst3::Ref<vst3::IHostApplication> host;
  vst3::Ref<vst3::IComponent> component;
};

// Main thread. Plug-ins that look up the run loop in the factory's host context get the host
// application before any class is made; the result is ignored.
void give_host_context(vst3::IPluginFactory& factory, vst3::IHostApplication* host) {
  if (!platform::factory_takes_host_context()) return;
  if (auto factory3 = vst3::Ref<vst3::IPluginFactory>::retain(&factory).query<vst3::IPluginFactory3>()) {
    (void)factory3->setHostContext(host);
  }
}

// Main thread: the effect object of the class, initialized with the host; an error text on failure.
std::expected<vst3::Ref<vst3::IComponent>, std::string> make_component(vst3::IPluginFactory& factory,
                                                                       const vst3::Uid& cid,
                                                                       vst3::IHostApplication* host) {
  void* made = nullptr;
  if (factory.createInstance(cid.data(), vst3::IComponent::iid.data(), &made) != vst3::kResultOk || made == nullptr) {
    return std::unexpected("it wouldn't make that effect");
  }
  auto component = vst3::Ref<vst3::IComponent>::adopt(static_cast<vst3::IComponent*>(made));
  if (component->initialize(host) != vst3::kResultOk) return std::unexpected("it wouldn't start");
  return component;
}

// Main thread: the separate controller named by the component, initialized with the host; empty
// when there is none.
vst3::Ref<vst3::IEditController> separate_controller_of(vst3::IPluginFactory& factory, vst3::IComponent& component,
                                                        vst3::IHostApplication* host) {
  vst3::TUID class_id{};
  if (component.getControllerClassId(class_id) != vst3::kResultOk) return {};
  void* made = nullptr;
  if (factory.createInstance(class_id, vst3::IEditController::iid.data(), &made) != vst3::kResultOk ||
      made == nullptr) {
    return {};
  }
  auto controller = vst3::Ref<vst3::IEditController>::adopt(static_cast<vst3::IEditController*>(made));
  if (controller->initialize(host) != vst3::kResultOk) return {};  // released on the way out
  return controller;
}

// Main thread: the channels of main bus 0 in one direction, as the plug-in has it after being asked
// for stereo: its arrangement's speakers, else the bus's channel count, else stereo.
std::size_t channels_of(vst3::IComponent& component, vst3::IAudioProcessor& processor, vst3::BusDirection dir) {
  constexpr std::size_t MOST = 64;  // one speaker per bit of an arrangement
  vst3::SpeakerArrangement arrangement = vst3::kEmpty;
  if (processor.getBusArrangement(dir, 0, &arrangement) == vst3::kResultOk && arrangement != vst3::kEmpty) {
    return static_cast<std::size_t>(std::popcount(arrangement));
  }
  vst3::BusInfo info{};
  if (component.getBusInfo(vst3::kAudio, dir, 0, &info) == vst3::kResultOk && info.channelCount > 0) {
    return std::min<std::size_t>(static_cast<std::size_t>(info.channelCount), MOST);
  }
  return 2;
}

// Main thread: the controller, the component itself or a separate one, and whether it is separate.
// A missing controller is no failure: the instance then has no editor and no controller state.
std::pair<vst3::Ref<vst3::IEditController>, bool> find_controller(vst3::IPluginFactory& factory,
                                                                 vst3::Ref<vst3::IComponent>& component,
                                                                 vst3::IHostApplication* host) {
  if (auto same = component.query<vst3::IEditController>()) return {std::move(same), false};
  auto separate = separate_controller_of(factory, *component.get(), host);
  const bool found = static_cast<bool>(separate);
  return {std::move(separate), found};
}

}  // namespace

std::optional<Instance::Connection> Instance::Connection::between(vst3::Ref<vst3::IComponent>& component,
                                                                  vst3::Ref<vst3::IEditController>& controller) {
  auto component_side = component.query<vst3::IConnectionPoint>();
  if (!component_side) return std::nullopt;
  auto controller_side = controller.query<vst3::IConnectionPoint>();
  if (!controller_side) return std::nullopt;  // the component side is released here
  (void)component_side->connect(controller_side.get());  // results ignored
  (void)controller_side->connect(component_side.get());
  return std::optional<Connection>(std::in_place, std::move(component_side), std::move(controller_side));
}

Instance::Connection::~Connection() {
  if (!component_side || !controller_side) return;  // moved from
  (void)component_side->disconnect(controller_side.get());
  (void)controller_side->disconnect(component_side.get());
  controller_side.reset();
  component_side.reset();
}

std::expected<std::unique_ptr<Instance>, std::string> Instance::create(module::Module module,
                                                                       const std::string& class_id,
                                                                       std::string name, std::uint32_t rate,
                                                                       std::size_t max_block) {
  Early early{std::move(module), std::move(name), {}, {}};
  const auto cid = proto::cid_of(class_id);
  if (!cid) return std::unexpected("a class id isn't 32 hex digits");

  vst3::IPluginFactory& factory = *early.module->factory();
  early.host = vst3::make<com::HostApp>();
  give_host_context(factory, early.host.get());
  auto component = make_component(factory, *cid, early.host.get());
  if (!component) return std::unexpected(std::move(component.error()));
  early.component = std::move(*component);
  auto processor = early.component.query<vst3::IAudioProcessor>();
  if (!processor) return std::unexpected("it doesn't process sound");

  auto [controller, separate] = find_controller(factory, early.component, early.host.get());
  std::optional<Connection> connection;
  if (separate) connection = Connection::between(early.component, controller);

  auto edits = std::make_shared<com::SharedEdits>();
  auto changed = std::make_shared<std::atomic<bool>>(false);
  vst3::Ref<vst3::IComponentHandler> handler = vst3::make<com::Handler>(edits, changed);
  // Connected first, then given the handler.
  if (controller) (void)controller->setComponentHandler(handler.get());  // result ignored

  std::unique_ptr<Instance> instance(new Instance);
  instance->module_ = std::move(early.module);
  instance->handler_ = std::move(handler);
  instance->host_ = std::move(early.host);
  instance->controller_ = std::move(controller);
  instance->processor_ = std::move(processor);
  instance->component_ = std::move(early.component);
  instance->edits_ = std::move(edits);
  instance->changed_ = std::move(changed);
  instance->name_ = std::move(early.name);
  instance->connection_ = std::move(connection);
  instance->separate_controller_ = separate;
  instance->max_block_ = max_block;
  // A failed set-up tears the assembled instance down on the way out.
  if (auto ready = instance->set_up(rate); !ready) return std::unexpected(std::move(ready.error()));
  return instance;
}

std::expected<void, std::string> Instance::set_up(std::uint32_t rate) {
  const vst3::int32 inputs = component_->getBusCount(vst3::kAudio, vst3::kInput);
  const vst3::int32 outputs = component_->getBusCount(vst3::kAudio, vst3::kOutput);
  if (inputs <= 0 || outputs <= 0) return std::unexpected("it doesn't take sound in (an instrument?)");

  vst3::SpeakerArrangement in_arrangement = vst3::kStereo;
  vst3::SpeakerArrangement out_arrangement = vst3::kStereo;
  // A plug-in that refuses stereo is used all the same, with the channels it has.
  (void)processor_->setBusArrangements(&in_arrangement, 1, &out_arrangement, 1);
  (void)component_->activateBus(vst3::kAudio, vst3::kInput, 0, 1);
  (void)component_->activateBus(vst3::kAudio, vst3::kOutput, 0, 1);
  inputs_ = Channels(channels_of(*component_.get(), *processor_.get(), vst3::kInput), max_block_);
  outputs_ = Channels(channels_of(*component_.get(), *processor_.get(), vst3::kOutput), max_block_);
  input_changes_ = vst3::make<com::Changes>();
  output_changes_ = vst3::make<com::Changes>();
  block_outputs_.reserve(OUTPUT_PARAMETERS_KEPT);
  if (controller_) {
    output_values_ = std::make_shared<OutputValues>(controller_.get(), OUTPUT_PARAMETERS_KEPT);
    parent_values_ = std::make_shared<ParentValues>(controller_.get());
  }

  vst3::ProcessSetup setup{};
  setup.processMode = vst3::kRealtime;
  setup.symbolicSampleSize = vst3::kSample32;
  setup.maxSamplesPerBlock =
      static_cast<vst3::int32>(std::min<std::size_t>(max_block_, std::numeric_limits<vst3::int32>::max()));
  setup.sampleRate = static_cast<double>(rate);
  if (processor_->setupProcessing(&setup) != vst3::kResultOk) return std::unexpected("it won't run at this rate");
  if (component_->setActive(1) != vst3::kResultOk) return std::unexpected("it wouldn't turn on");
  (void)processor_->setProcessing(1);  // result ignored
  // Read only now: some plug-ins know their latency only once processing is on.
  latency_ = processor_->getLatencySamples();
  return {};
}

Instance::~Instance() {
  // Also after a failed set-up: switched off whether or not it was ever switched on.
  (void)processor_->setProcessing(0);
  (void)component_->setActive(0);
  // No value reaches the controller from now on.
  if (output_values_) output_values_->close();
  if (parent_values_) parent_values_->close();
  connection_.reset();  // disconnects both ways
  if (controller_) {
    (void)controller_->setComponentHandler(nullptr);
    if (separate_controller_) (void)controller_->terminate();
  }
  (void)component_->terminate();
  // The members go now, in reverse order of declaration; the module last.
}

}  // namespace tidewell_vsthost::helper::instance
