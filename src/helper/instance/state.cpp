// The plug-in's state, captured into and restored from memory streams.

#include "helper/com/stream.hpp"
#include "helper/instance/instance.hpp"

namespace tidewell_vsthost::helper::instance {
namespace {

// The stream's whole content after a successful getState (whatever the cursor); empty otherwise.
template <class Side>
std::vector<std::uint8_t> state_of(Side& side) {
  auto stream = vst3::make<com::Stream>();
  if (side.getState(stream.get()) != vst3::kResultOk) return {};
  const auto data = stream->data();
  return {data.begin(), data.end()};
}

}  // namespace

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> Instance::get_state() {
  // Cleared first: an edit reported during the capture marks the state changed again.
  changed_->store(false);
  std::vector<std::uint8_t> component = state_of(*component_.get());
  std::vector<std::uint8_t> controller;
  if (controller_ && separate_controller_) controller = state_of(*controller_.get());
  return {std::move(component), std::move(controller)};
}

std::expected<void, std::string> Instance::set_state(std::span<const std::uint8_t> component,
                                                     std::span<const std::uint8_t> controller) {
  if (!component.empty()) {
    auto first = vst3::make<com::Stream>(component);
    if (component_->setState(first.get()) != vst3::kResultOk) {
      return std::unexpected("it didn't take its saved settings");
    }
    {
      auto second = vst3::make<com::Stream>(component);
      if (controller_) (void)controller_->setComponentState(second.get());  // result ignored
    }
  }
  if (!controller.empty() && separate_controller_ && controller_) {
    auto stream = vst3::make<com::Stream>(controller);
    (void)controller_->setState(stream.get());  // result ignored
  }
  return {};
}

}  // namespace tidewell_vsthost::helper::instance
