#pragma once
// The plug-in side of an effect: component, audio processor, edit controller and connection point.
// Thread tags: see vst3.hpp.

#include "vst3/funknown.hpp"
#include "vst3/structs.hpp"

namespace vst3 {

class IBStream;
class IComponentHandler;
class IMessage;
class IPlugView;

class IComponent : public IPluginBase {
 public:
  // [main thread] instance creation, when the component is not its own controller.
  virtual tresult getControllerClassId(TUID classId) = 0;
  // [not called]
  virtual tresult setIoMode(IoMode mode) = 0;
  // [main thread] set-up: audio inputs and outputs; no input or no output fails the start-up.
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  // [main thread] set-up: a main bus's channel count, when its arrangement names no speakers.
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) = 0;
  // [not called]
  virtual tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
  // [main thread] set-up: the first audio input and output on.
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  // [main thread] on at set-up, off at teardown.
  virtual tresult setActive(TBool state) = 0;
  // [serving thread] state set, from a stream of our own.
  virtual tresult setState(IBStream* state) = 0;
  // [serving thread] state get, into a stream of our own.
  virtual tresult getState(IBStream* state) = 0;
  static constexpr Uid iid = make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

 protected:
  ~IComponent() = default;
};

class IAudioProcessor : public FUnknown {
 public:
  // [main thread] set-up: stereo in and out (a refusal is not a failure).
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                     int32 numOuts) = 0;
  // [main thread] set-up: the speakers of each main bus, once stereo has been asked for.
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) = 0;
  // [not called]
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  // [main thread] once, at the end of set-up: the latency reported for the whole run.
  virtual uint32 getLatencySamples() = 0;
  // [main thread] set-up: realtime, 32-bit samples, the run's rate and largest block.
  virtual tresult setupProcessing(ProcessSetup* setup) = 0;
  // [main thread] on at set-up, off at teardown.
  virtual tresult setProcessing(TBool state) = 0;
  // [serving thread] once per block; the serving thread must not wait on the main thread in here.
  virtual tresult process(ProcessData* data) = 0;
  // [not called]
  virtual uint32 getTailSamples() = 0;
  static constexpr Uid iid = make_uid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

 protected:
  ~IAudioProcessor() = default;
};

class IEditController : public IPluginBase {
 public:
  // [serving thread] state set: the component's bytes again, once the component has taken them.
  virtual tresult setComponentState(IBStream* state) = 0;
  // [serving thread] state set, a separate controller only.
  virtual tresult setState(IBStream* state) = 0;
  // [serving thread] state get, a separate controller only.
  virtual tresult getState(IBStream* state) = 0;
  // [main thread] a parameters request; also the first check of a block's points, for the ids; these two.
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
  // [main thread] a text-of-a-value request, and each parameter's text in a parameters request.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) = 0;
  // [main thread] a value-of-a-text request.
  virtual tresult getParamValueByString(ParamID id, char16* string, ParamValue* valueNormalized) = 0;
  // [not called], these two.
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  // [main thread] a parameters request.
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  // [main thread] the latest value of each output parameter the processor reported, pulled by the
  // editor's meter timer while the editor is shown; and of each parameter the parent moved in a
  // block, with those pulls, before a state is fetched or set and before a parameters request. Never
  // once teardown has begun.
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  // [main thread] creation gives it our handler (after connecting); teardown takes it back with null.
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  // [main thread] an editor open request while there is no editor (a hidden one is just shown again).
  virtual IPlugView* createView(FIDString name) = 0;
  static constexpr Uid iid = make_uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

 protected:
  ~IEditController() = default;
};

class IConnectionPoint : public FUnknown {
 public:
  // [main thread] instance creation: a separate controller and its component, each to the other, directly.
  virtual tresult connect(IConnectionPoint* other) = 0;
  // [main thread] teardown.
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  // [not called] by us: the two sides, connected directly, call each other on threads of their choosing.
  virtual tresult notify(IMessage* message) = 0;
  static constexpr Uid iid = make_uid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

 protected:
  ~IConnectionPoint() = default;
};

}  // namespace vst3
