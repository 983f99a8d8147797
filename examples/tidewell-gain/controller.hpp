#pragma once
// Controller: the effect's edit controller and its connection point, made for the stereo or the mono effect
// (its Variant, which decides the parameters it lists). Owns the values it shows and one reference each on
// the host's component handler and the connected peer; the host owns it.

#include <atomic>

#include "object.hpp"
#include "params.hpp"
#include "variant.hpp"

namespace tidewell_gain {

class Controller final : public Object<Controller, vst3::IEditController, vst3::IConnectionPoint> {
 public:
  explicit Controller(const Variant& variant) noexcept : variant_(variant) {}

  // IPluginBase and IEditController: the host's main thread, except the state calls (any thread but the
  // audio thread); values are atomic so a reader on another thread sees whole values.
  vst3::tresult initialize(vst3::FUnknown* context) noexcept override;
  vst3::tresult terminate() noexcept override;
  vst3::tresult setComponentState(vst3::IBStream* state) noexcept override;
  vst3::tresult setState(vst3::IBStream* state) noexcept override;
  vst3::tresult getState(vst3::IBStream* state) noexcept override;
  vst3::int32 getParameterCount() noexcept override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo* info) noexcept override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::char16* string) noexcept override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::char16* string,
                                      vst3::ParamValue* valueNormalized) noexcept override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) noexcept override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) noexcept override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) noexcept override;
  // Also how the host hands over the processor's Peak reading; that is no edit and is never saved.
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) noexcept override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) noexcept override;
  vst3::IPlugView* createView(vst3::FIDString name) noexcept override;

  // IConnectionPoint: the host's main thread (notify: whichever thread the processor sends from).
  vst3::tresult connect(vst3::IConnectionPoint* other) noexcept override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) noexcept override;
  vst3::tresult notify(vst3::IMessage* message) noexcept override;

  // For the editor: a new reference to the host's component handler, empty when none is set. The host's
  // main thread, like setComponentHandler.
  vst3::Ref<vst3::IComponentHandler> component_handler() const noexcept { return handler_.share(); }

  // For the editor: which effect this controls (its title and parameters). Any thread.
  const Variant& variant() const noexcept { return variant_; }

 private:
  friend class Object<Controller, vst3::IEditController, vst3::IConnectionPoint>;
  ~Controller() = default;

  std::atomic<double>& slot(vst3::ParamID id) noexcept {
    return id == kGainId ? gain_ : id == kPanId ? pan_ : peak_;
  }

  const Variant& variant_;
  std::atomic<double> gain_{kGainDefault};
  std::atomic<double> pan_{kPanDefault};  // in mono: kept as the state has it, not listed
  std::atomic<double> peak_{0.0};  // the last reading the host passed on; not part of any state
  vst3::Ref<vst3::IComponentHandler> handler_;
  vst3::Ref<vst3::IConnectionPoint> peer_;
  bool initialized_ = false;
};

}  // namespace tidewell_gain
