/*
 * Runs the effect's audio and keeps the two values it needs, gain and pan, in atomics shared by
 * the state calls and the audio path. For each block, process() takes in the host's parameter
 * changes first, then clears output channels without a source, multiplies the others by per-sample
 * gain and a fixed balance, and reports the peak. The gain a block ends on is stored as the start
 * of the next one, so ramps join up across blocks. Set-up and bus arrangements are accepted only
 * while inactive, and processing can be switched on only while active. Connecting a peer sends it
 * the current values, provided initialize() obtained a host application.
 */
#include "processor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "gain_curve.hpp"
#include "ids.hpp"
#include "state.hpp"
#include "text.hpp"

namespace tidewell_gain {

using namespace vst3;

namespace {

// Samples per stretch of gain factors made at once: a small buffer on the audio thread's stack.
constexpr int32 kStretch = 128;

// Channel c's input samples; null when the block gives none for it or flags it silent.
const float* source_of(const AudioBusBuffers* in, int32 c) noexcept {
  if (in == nullptr || c >= in->numChannels || in->channelBuffers32 == nullptr) return nullptr;
  // The flags hold 64 bits, one per channel, and shifting by 64 or more would be undefined, so
  // higher channels count as not silent.
  if (c < 64 && ((in->silenceFlags >> c) & 1U) != 0) return nullptr;
  return in->channelBuffers32[c];
}

}  // namespace

tresult Processor::initialize(FUnknown* context) noexcept {
  // A second call without terminate() in between changes nothing and keeps the host already held.
  if (initialized_) return kResultFalse;
  host_ = {};
  if (context != nullptr) {
    void* app = nullptr;
    if (context->queryInterface(IHostApplication::iid.data(), &app) == kResultOk && app != nullptr) {
      // queryInterface has already added a reference for the caller; adopt takes that one over, so
      // adding another would leak the host.
      host_ = Ref<IHostApplication>::adopt(static_cast<IHostApplication*>(app));
    }
  }
  initialized_ = true;
  return kResultOk;
}

tresult Processor::terminate() noexcept {
  peer_.reset();
  host_.reset();
  initialized_ = false;
  return kResultOk;
}

tresult Processor::getControllerClassId(TUID classId) noexcept {
  if (classId == nullptr) return kInvalidArgument;
  std::memcpy(classId, variant_.controller_cid.data(), 16);
  return kResultOk;
}

tresult Processor::setIoMode(IoMode) noexcept { return kNotImplemented; }

int32 Processor::getBusCount(MediaType type, BusDirection dir) noexcept {
  return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult Processor::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) noexcept {
  if (bus == nullptr || type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  bus->mediaType = kAudio;
  bus->direction = dir;
  bus->channelCount = variant_.channels;
  copy_text(dir == kInput ? variant_.input_bus : variant_.output_bus, bus->name, 128);
  bus->busType = kMain;
  bus->flags = kDefaultActive;
  return kResultOk;
}

tresult Processor::getRoutingInfo(RoutingInfo*, RoutingInfo*) noexcept { return kNotImplemented; }

tresult Processor::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept {
  if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  (dir == kInput ? input_on_ : output_on_) = state != 0;
  return kResultOk;
}

tresult Processor::setActive(TBool state) noexcept {
  active_ = state != 0;
  meter_.reset();
  // Deactivating also ends processing, so a later activation needs its own setProcessing call.
  if (!active_) processing_ = false;
  return kResultOk;
}

tresult Processor::setState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  const auto values = read_values(*state);
  // Leaves before either store, so a state that cannot be read keeps both current values.
  if (!values) return kResultFalse;
  gain_.store(values->gain, std::memory_order_relaxed);
  pan_.store(values->pan, std::memory_order_relaxed);
  return kResultOk;
}

tresult Processor::getState(IBStream* state) noexcept {
  if (state == nullptr) return kInvalidArgument;
  const Values values{gain_.load(std::memory_order_relaxed), pan_.load(std::memory_order_relaxed)};
  return write_values(*state, values) ? kResultOk : kResultFalse;
}

tresult Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) noexcept {
  if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
  // Only what it has: one bus of its own arrangement each way.
  const SpeakerArrangement own = variant_.arrangement;
  // The counts are tested before the arrays are indexed, since a count of zero may come with a
  // null pointer.
  const bool fits = numIns == 1 && numOuts == 1 && inputs[0] == own && outputs[0] == own;
  return fits && !active_ ? kResultTrue : kResultFalse;
}

tresult Processor::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) noexcept {
  if (arr == nullptr || index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  *arr = variant_.arrangement;
  return kResultOk;
}

tresult Processor::canProcessSampleSize(int32 symbolicSampleSize) noexcept {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 Processor::getLatencySamples() noexcept { return 0; }

tresult Processor::setupProcessing(ProcessSetup* setup) noexcept {
  if (setup == nullptr) return kInvalidArgument;
  if (active_) return kResultFalse;  // set-up belongs to the inactive state
  if (setup->symbolicSampleSize != kSample32) return kResultFalse;
  // Written as a negated comparison so that a NaN rate is refused too; infinity needs the separate
  // finite check.
  if (!(setup->sampleRate > 0.0) || !std::isfinite(setup->sampleRate) || setup->maxSamplesPerBlock <= 0) {
    return kInvalidArgument;
  }
  // Only the rate is kept. The block limit needs no buffer here, because process() works through a
  // block of any length in stretches of kStretch samples.
  meter_.set_rate(setup->sampleRate);
  return kResultOk;
}

tresult Processor::setProcessing(TBool state) noexcept {
  if (state != 0 && !active_) return kResultFalse;
  processing_ = state != 0;
  return kResultOk;
}

// Splits the changes by how they are applied: pan is stored at once from its last point and holds
// for the whole block, while the Gain queue is handed back unread for GainCurve to follow sample
// by sample. The returned queue still belongs to the host. Should Gain appear twice, the later
// queue wins.
IParamValueQueue* Processor::apply(IParameterChanges* changes) noexcept {
  if (changes == nullptr) return nullptr;
  IParamValueQueue* gain_points = nullptr;
  const int32 count = changes->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (queue == nullptr) continue;
    const ParamID id = queue->getParameterId();
    if (!lists(variant_, id) || is_read_only(id)) continue;
    if (id == kGainId) {
      gain_points = queue;
      continue;
    }
    const int32 points = queue->getPointCount();
    int32 offset = 0;
    double value = 0.0;
    if (points <= 0 || queue->getPoint(points - 1, &offset, &value) != kResultOk) continue;
    // A NaN point leaves the previous pan in place; other values out of range are clamped.
    if (const auto v = normalized(value)) pan_.store(*v, std::memory_order_relaxed);
  }
  return gain_points;
}

tresult Processor::process(ProcessData* data) noexcept {
  if (data == nullptr || data->numSamples < 0) return kInvalidArgument;
  if (data->symbolicSampleSize != kSample32) return kInvalidArgument;
  const int32 n = data->numSamples;
  // apply() must run before pan_ is loaded further down, or the block would use the old pan. It
  // does not touch gain_, so the order in which these arguments are evaluated makes no difference.
  GainCurve gain(gain_.load(std::memory_order_relaxed), apply(data->inputParameterChanges), n);
  // The value the block ends on is the one saved and the one the next block starts from, sound or not.
  gain_.store(gain.end_value(), std::memory_order_relaxed);
  // Comes after the changes are applied, so a call with no samples or no output still updates gain
  // and pan; it does skip the peak report.
  if (n == 0 || data->numOutputs < 1 || data->outputs == nullptr || !output_on_) return kResultOk;

  AudioBusBuffers& out = data->outputs[0];
  const AudioBusBuffers* in = data->numInputs >= 1 && data->inputs != nullptr && input_on_ ? data->inputs : nullptr;
  const double pan = pan_.load(std::memory_order_relaxed);
  const double sides[2] = {pan_left(pan), pan_right(pan)};
  // The balance applies to a stereo pair only; every other channel, and the mono one, takes the gain alone.
  const int32 balanced = variant_.channels == 2 ? 2 : 0;

  // Starts with no channel marked silent; the loop below sets the bit of each channel it fills
  // with zeros.
  out.silenceFlags = 0;
  float peak = 0.0f;
  if (out.channelBuffers32 != nullptr) {
    for (int32 c = 0; c < out.numChannels; ++c) {
      float* dst = out.channelBuffers32[c];
      if (dst == nullptr || source_of(in, c) != nullptr) continue;
      std::fill_n(dst, n, 0.0f);
      if (c < 64) out.silenceFlags |= std::uint64_t{1} << c;
    }
    // The gain changes per sample: its factors are made a stretch at a time, once for all channels.
    std::array<double, kStretch> factors;
    // A block of 300 samples runs as stretches of 128, 128 and 44. fill() continues from where it
    // last stopped, so it must be called exactly once per stretch and stay outside the channel
    // loop.
    for (int32 first = 0; first < n; first += kStretch) {
      const int32 length = std::min(kStretch, n - first);
      gain.fill(std::span(factors).first(static_cast<std::size_t>(length)));
      for (int32 c = 0; c < out.numChannels; ++c) {
        float* dst = out.channelBuffers32[c];
        const float* src = source_of(in, c);
        if (dst == nullptr || src == nullptr) continue;
        // The test also keeps the index within the two entries of `sides` when the host passes
        // more channels.
        const double side = c < balanced ? sides[c] : 1.0;
        for (int32 i = first; i < first + length; ++i) {
          const double factor = factors[static_cast<std::size_t>(i - first)] * side;
          dst[i] = src[i] * static_cast<float>(factor);  // also right when src == dst
          // With `peak` as the first argument, a NaN sample compares false and leaves the running
          // peak as it was.
          peak = std::max(peak, std::fabs(dst[i]));
        }
      }
    }
  }
  // Runs for silent blocks too, where the peak is 0 and the reading falls by time: 480 samples at
  // 48000 Hz lower it by 20 / 60 * 0.01, about 0.0033.
  report_peak(data->outputParameterChanges, meter_.next(peak, n), n);
  return kResultOk;
}

// Needs at least one sample, since the point goes at samples - 1; process() has returned by then
// for an empty block.
void Processor::report_peak(IParameterChanges* changes, double reading, int32 samples) noexcept {
  if (changes == nullptr) return;  // a host that takes no output values
  const ParamID id = kPeakId;
  int32 index = 0;
  IParamValueQueue* queue = changes->addParameterData(&id, &index);  // borrowed from the host
  // The reading describes the block as a whole: it stands at the block's last sample.
  if (queue != nullptr) queue->addPoint(samples - 1, reading, &index);
}

uint32 Processor::getTailSamples() noexcept { return kNoTail; }

tresult Processor::connect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  if (peer_) return kResultFalse;
  // Stored before send_values(), which does nothing without a peer.
  peer_ = retain(other);
  send_values();
  return kResultOk;
}

tresult Processor::disconnect(IConnectionPoint* other) noexcept {
  if (other == nullptr) return kInvalidArgument;
  // Only the peer that was connected can be disconnected; another pointer leaves the connection as
  // it is.
  if (!peer_ || peer_.get() != other) return kResultFalse;
  peer_.reset();
  return kResultOk;
}

tresult Processor::notify(IMessage* message) noexcept {
  return message == nullptr ? kInvalidArgument : kResultFalse;  // the controller sends nothing it needs
}

void Processor::send_values() noexcept {
  // Without a host there is nothing to create the message with, so the values are not sent, yet
  // connect() still succeeds.
  if (!host_ || !peer_) return;
  TUID message_iid;
  std::memcpy(message_iid, IMessage::iid.data(), 16);
  void* made = nullptr;
  // The same id is passed twice: as the class to create and as the interface wanted on it.
  if (host_->createInstance(message_iid, message_iid, &made) != kResultOk || made == nullptr) return;
  const auto message = Ref<IMessage>::adopt(static_cast<IMessage*>(made));
  message->setMessageID(kStateMessage);
  IAttributeList* attributes = message->getAttributes();  // borrowed from the message
  if (attributes == nullptr) return;
  attributes->setFloat(kGainAttribute, gain_.load(std::memory_order_relaxed));
  attributes->setFloat(kPanAttribute, pan_.load(std::memory_order_relaxed));
  // The local reference to the message ends on return, so a peer that wants to keep the message
  // must add its own.
  peer_->notify(message.get());
}

}  // namespace tidewell_gain
