#pragma once
// Processor: the effect's component and audio processor in one object, also the component's connection point,
// made as the stereo or the mono effect (its Variant). Owns the applied parameter values and one reference
// each on the host context and the connected peer; the host owns it.

#include <atomic>

#include "meter.hpp"
#include "object.hpp"
#include "params.hpp"
#include "variant.hpp"

namespace tidewell_gain {

class Processor final
    : public Object<Processor, vst3::IComponent, vst3::IAudioProcessor, vst3::IConnectionPoint> {
 public:
  explicit Processor(const Variant& variant) noexcept : variant_(variant) {}

  // IPluginBase and IComponent: set-up calls, made by the host's main thread while not processing.
  vst3::tresult initialize(vst3::FUnknown* context) noexcept override;
  vst3::tresult terminate() noexcept override;
  vst3::tresult getControllerClassId(vst3::TUID classId) noexcept override;
  vst3::tresult setIoMode(vst3::IoMode mode) noexcept override;
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) noexcept override;
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                           vst3::BusInfo* bus) noexcept override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo* inInfo, vst3::RoutingInfo* outInfo) noexcept override;
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                            vst3::TBool state) noexcept override;
  vst3::tresult setActive(vst3::TBool state) noexcept override;
  // Any thread but the audio thread, never during process: the values are swapped atomically.
  vst3::tresult setState(vst3::IBStream* state) noexcept override;
  vst3::tresult getState(vst3::IBStream* state) noexcept override;

  // IAudioProcessor. Set-up calls as above. The only arrangement taken is the variant's own (stereo or
  // mono) on its one bus each way, and only while inactive.
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) noexcept override;
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                  vst3::SpeakerArrangement* arr) noexcept override;
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) noexcept override;
  vst3::uint32 getLatencySamples() noexcept override;
  vst3::tresult setupProcessing(vst3::ProcessSetup* setup) noexcept override;
  vst3::tresult setProcessing(vst3::TBool state) noexcept override;
  // The audio thread: neither allocates nor blocks. Reports the Peak reading through the host's
  // outputParameterChanges after every block with sound.
  vst3::tresult process(vst3::ProcessData* data) noexcept override;
  vst3::uint32 getTailSamples() noexcept override;

  // IConnectionPoint: the host's main thread.
  vst3::tresult connect(vst3::IConnectionPoint* other) noexcept override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) noexcept override;
  vst3::tresult notify(vst3::IMessage* message) noexcept override;

 private:
  friend class Object<Processor, vst3::IComponent, vst3::IAudioProcessor, vst3::IConnectionPoint>;
  ~Processor() = default;

  // The audio thread. Applies Pan's last point to the whole block and returns the Gain points (borrowed
  // from the host for this block; null when there are none), which the block follows sample by sample.
  // Other ids (Peak, and Pan in mono) and NaN values are ignored.
  vst3::IParamValueQueue* apply(vst3::IParameterChanges* changes) noexcept;
  // The audio thread: one Peak point at the block's end, when the host gave output changes.
  void report_peak(vst3::IParameterChanges* changes, double reading, vst3::int32 samples) noexcept;
  // Tells the connected controller the current values in a "gain-state" message, when the host can make one.
  void send_values() noexcept;

  const Variant& variant_;
  std::atomic<double> gain_{kGainDefault};
  std::atomic<double> pan_{kPanDefault};  // in mono: kept for the state, never applied
  PeakMeter meter_;  // the audio thread while processing; reset and timed by the set-up calls
  vst3::Ref<vst3::IHostApplication> host_;
  vst3::Ref<vst3::IConnectionPoint> peer_;
  bool initialized_ = false;
  bool active_ = false;
  bool processing_ = false;
  bool input_on_ = true;
  bool output_on_ = true;
};

}  // namespace tidewell_gain
