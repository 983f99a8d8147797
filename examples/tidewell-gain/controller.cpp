/*
 * Holds the parameter values shown to the host and the editor, and turns them into text, plain
 * values and back. New values come in by three routes: the component's state stream, a message
 * from the connected peer, and the host's setParamNormalized. Each route checks its input before
 * storing, so a refused call leaves the old values in place. The handler and peer references last
 * until they are replaced, disconnected or dropped by terminate.
 */
#include "controller.hpp"

#include <cstring>

#include "editor.hpp"
#include "ids.hpp"
#include "state.hpp"
#include "text.hpp"

namespace tidewell_gain {

using namespace vst3;

// A second call is refused until terminate clears the flag.
tresult Controller::initialize(FUnknown*) noexcept {
  if (initialized_) return kResultFalse;
  initialized_ = true;
  return kResultOk;
}

tresult Controller::terminate() noexcept {
  // Dropping both references here, not at destruction, breaks a cycle with a peer or handler that
  // also refers to this controller.
  handler_.reset();
  peer_.reset();
  initialized_ = false;
  return kResultOk;
}

tresult Controller::setComponentState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  const auto values = read_values(*state);
  if (!values) return kResultFalse;
  gain_.store(values->gain);
  pan_.store(values->pan);
  return kResultOk;
}

// Separate from the component's state: gain_ and pan_ are not touched here.
tresult Controller::setState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  return read_controller_state(*state) ? kResultOk : kResultFalse;
}

tresult Controller::getState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  return write_controller_state(*state) ? kResultOk : kResultFalse;
}

int32 Controller::getParameterCount() noexcept { return static_cast<int32>(variant_.params.size()); }

tresult Controller::getParameterInfo(int32 paramIndex, ParameterInfo* info) noexcept {
  // The range is checked before the cast, as a negative index would become a huge one.
  if (info == nullptr || paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
  return describe(variant_.params[static_cast<std::size_t>(paramIndex)], *info) ? kResultOk : kInvalidArgument;
}

tresult Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) noexcept {
  if (string == nullptr || !lists(variant_, id)) return kInvalidArgument;
  // The host's buffer must have room for 128 UTF-16 units.
  copy_text(text_of(id, valueNormalized), string, 128);
  return kResultOk;
}

tresult Controller::getParamValueByString(ParamID id, char16* string, ParamValue* valueNormalized) noexcept {
  if (string == nullptr || valueNormalized == nullptr || !lists(variant_, id)) return kInvalidArgument;
  const auto value = value_of(id, ascii_of(string, 128));
  // Text that gives no value leaves the caller's output unchanged.
  if (!value) return kResultFalse;
  *valueNormalized = *value;
  return kResultOk;
}

ParamValue Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept {
  return plain_of(id, valueNormalized);
}

ParamValue Controller::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept {
  return normalized_of(id, plainValue);
}

// The lists check must come first: slot falls back to peak_ for an id it does not know.
ParamValue Controller::getParamNormalized(ParamID id) noexcept { return lists(variant_, id) ? slot(id).load() : 0.0; }

tresult Controller::setParamNormalized(ParamID id, ParamValue value_normalized) noexcept {
  const auto v = normalized(value_normalized);
  if (!lists(variant_, id) || !v) return kInvalidArgument;
  slot(id).store(*v);
  return kResultOk;
}

tresult Controller::setComponentHandler(IComponentHandler* handler) noexcept {
  handler_ = retain(handler);
  return kResultOk;
}

IPlugView* Controller::createView(FIDString name) noexcept {
  // Compares the text, not the pointer, since the host passes its own string.
  if (name == nullptr || std::strcmp(name, kEditor) != 0) return nullptr;
  return create_editor(*this);
}

tresult Controller::connect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  // One peer at a time: a new one is accepted only after disconnect or terminate.
  if (peer_) return kResultFalse;
  peer_ = retain(other);
  return kResultOk;
}

tresult Controller::disconnect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  if (!peer_ || peer_.get() != other) return kResultFalse;
  peer_.reset();
  return kResultOk;
}

tresult Controller::notify(IMessage* message) noexcept {
  if (message == nullptr) return kInvalidArgument;
  const char* id = message->getMessageID();
  if (id == nullptr || std::strcmp(id, kStateMessage) != 0) return kResultFalse;
  IAttributeList* attributes = message->getAttributes();  // borrowed from the message
  double gain = 0.0;
  double pan = 0.0;
  if (attributes == nullptr || attributes->getFloat(kGainAttribute, &gain) != kResultOk ||
      attributes->getFloat(kPanAttribute, &pan) != kResultOk) {
    return kResultFalse;
  }
  const auto g = normalized(gain);
  const auto p = normalized(pan);
  // Both values must pass before either is stored: a good gain with a NaN pan changes neither.
  if (!g || !p) return kResultFalse;
  gain_.store(*g);
  pan_.store(*p);
  return kResultOk;
}

}  // namespace tidewell_gain
