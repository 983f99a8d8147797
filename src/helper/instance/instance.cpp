// Creation, set-up and teardown of the hosted instance. Every plug-in call here runs on the main
// thread, during run start-up, before the serving thread exists.

#include "helper/instance/instance.hpp"

#include <algorithm>
#include <limits>

#include "helper/com/handler.hpp"
#include "helper/com/host_app.hpp"
#include "helper/module/class_id.hpp"
#include "platform/host_context.hpp"
#include "vst3/factory.hpp"

namespace tidewell_vsthost::helper::instance {
namespace {

// Early: what creation holds before the instance is assembled; owns the module, the name, the host
// and the component until they move into the Instance. A failure releases them in this order only.
struct Early {
  std::optional<module::Module> module;
  std::string name;
  vst3::Ref<vst3::IHostApplication> host;
  vst3::Ref<vst3::IComponent> component;

  std::unexpected<std::string> fail(std::string text) {
    component.reset();
    host.reset();
    name = std::string();
    module.reset();
    return std::unexpected(std::move(text));
  }
};

// The separate controller named by the component, initialized with the host; empty when there is none.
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

}  // namespace

std::expected<std::unique_ptr<Instance>, std::string> Instance::create(module::Module module,
                                                                       const std::string& class_id,
                                                                       std::string name, std::uint32_t rate,
                                                                       std::size_t max_block) {
  Early early{std::move(module), std::move(name), {}, {}};
  const auto cid = module::cid_of(class_id);
  if (!cid) return early.fail("a class id isn't 32 hex digits");

  vst3::IPluginFactory& factory = *early.module->factory();
  early.host = com::make<com::HostApp>();
  if (platform::factory_takes_host_context()) {
    void* factory3 = nullptr;
    if (factory.queryInterface(vst3::IPluginFactory3::iid.data(), &factory3) == vst3::kResultOk && factory3) {
      auto held = vst3::Ref<vst3::IPluginFactory3>::adopt(static_cast<vst3::IPluginFactory3*>(factory3));
      (void)held->setHostContext(early.host.get());  // result ignored
    }
  }
  void* made = nullptr;
  if (factory.createInstance(cid->data(), vst3::IComponent::iid.data(), &made) != vst3::kResultOk ||
      made == nullptr) {
    return early.fail("it wouldn't make that effect");
  }
  early.component = vst3::Ref<vst3::IComponent>::adopt(static_cast<vst3::IComponent*>(made));
  if (early.component->initialize(early.host.get()) != vst3::kResultOk) return early.fail("it wouldn't start");
  auto processor = early.component.query<vst3::IAudioProcessor>();
  if (!processor) return early.fail("it doesn't process sound");

  // A missing controller is no failure: the instance then has no editor and no controller state.
  bool separate = false;
  auto controller = early.component.query<vst3::IEditController>();
  if (!controller) {
    controller = separate_controller_of(factory, *early.component.get(), early.host.get());
    separate = static_cast<bool>(controller);
  }
  vst3::Ref<vst3::IConnectionPoint> component_side;
  vst3::Ref<vst3::IConnectionPoint> controller_side;
  if (separate) {
    component_side = early.component.query<vst3::IConnectionPoint>();
    controller_side = controller.query<vst3::IConnectionPoint>();
    if (component_side && controller_side) {
      (void)component_side->connect(controller_side.get());  // results ignored
      (void)controller_side->connect(component_side.get());
    } else {
      component_side.reset();
      controller_side.reset();
    }
  }

  auto edits = std::make_shared<com::SharedEdits>();
  auto changed = std::make_shared<std::atomic<bool>>(false);
  vst3::Ref<vst3::IComponentHandler> handler = com::make<com::Handler>(edits, changed);
  // Connected first, then given the handler.
  if (controller) (void)controller->setComponentHandler(handler.get());  // result ignored

  std::unique_ptr<Instance> instance(new Instance);
  instance->name_ = std::move(early.name);
  instance->module_ = std::move(early.module);
  instance->host_ = std::move(early.host);
  instance->component_ = std::move(early.component);
  instance->processor_ = std::move(processor);
  instance->controller_ = std::move(controller);
  instance->separate_controller_ = separate;
  instance->component_connection_ = std::move(component_side);
  instance->controller_connection_ = std::move(controller_side);
  instance->handler_ = std::move(handler);
  instance->edits_ = std::move(edits);
  instance->changed_ = std::move(changed);
  instance->max_block_ = max_block;
  instance->latency_ = 0;
  if (auto ready = instance->set_up(rate); !ready) return std::unexpected(std::move(ready.error()));
  return instance;
}

std::expected<void, std::string> Instance::set_up(std::uint32_t rate) {
  const vst3::int32 inputs = component_->getBusCount(vst3::kAudio, vst3::kInput);
  const vst3::int32 outputs = component_->getBusCount(vst3::kAudio, vst3::kOutput);
  if (inputs <= 0 || outputs <= 0) return std::unexpected("it doesn't take sound in (an instrument?)");

  vst3::SpeakerArrangement in_arrangement = vst3::kStereo;
  vst3::SpeakerArrangement out_arrangement = vst3::kStereo;
  // A plug-in that refuses stereo is used all the same.
  (void)processor_->setBusArrangements(&in_arrangement, 1, &out_arrangement, 1);
  (void)component_->activateBus(vst3::kAudio, vst3::kInput, 0, 1);
  (void)component_->activateBus(vst3::kAudio, vst3::kOutput, 0, 1);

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
  if (component_connection_ && controller_connection_) {
    (void)component_connection_->disconnect(controller_connection_.get());
    (void)controller_connection_->disconnect(component_connection_.get());
    controller_connection_.reset();
    component_connection_.reset();
  }
  if (controller_) {
    (void)controller_->setComponentHandler(nullptr);
    if (separate_controller_) (void)controller_->terminate();
  }
  (void)component_->terminate();
  name_ = std::string();
  changed_.reset();
  edits_.reset();
  component_.reset();
  processor_.reset();
  controller_.reset();
  host_.reset();
  handler_.reset();
  module_.reset();  // last: no plug-in code is unloaded while a plug-in object is held
}

}  // namespace tidewell_vsthost::helper::instance
