#pragma once
// The example effect loaded from its built bundle as the helper loads it, and instances of its classes
// made through its own factory. The tests drive them through the binary interface only, as a host would.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "helper/com/changes.hpp"
#include "helper/com/stream.hpp"
#include "proto/class_id.hpp"
#include "helper/module/module.hpp"
#include "test_paths.hpp"
#include "vst3/component.hpp"
#include "vst3/ref.hpp"

namespace example_test {

using tidewell_vsthost::helper::module::Module;
namespace com = tidewell_vsthost::helper::com;

inline std::string example_bundle() { return std::string(test_paths::examples) + "/TidewellGain.vst3"; }

// The classes of the bundle, as its README lists them.
inline constexpr const char* kStereoCid = "BE2E0A9121BD9807C3EB818A0B8E437E";
inline constexpr const char* kStereoControllerCid = "7B3885852F3D76222B66D6785C84A6B9";
inline constexpr const char* kMonoCid = "DD70E2FC0F64C27C323D768B3A6D940E";
inline constexpr const char* kMonoControllerCid = "4734FEED98CB680BBC9A8837F24AC9FE";

// The parameter ids of the README's table.
inline constexpr vst3::ParamID kGain = 0;
inline constexpr vst3::ParamID kPan = 1;
inline constexpr vst3::ParamID kPeak = 2;

// The Peak reading the README gives for a sample magnitude: -60..0 dBFS onto 0..1, clamped.
inline double peak_reading(double magnitude) {
  const double v = 1.0 + 20.0 * std::log10(magnitude) / 60.0;
  return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

// One parameter point a processor reported.
struct Point {
  vst3::ParamID id = 0;
  vst3::int32 offset = 0;
  double value = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Every point of a block's output changes, queue by queue.
inline std::vector<Point> points_of(com::Changes& changes) {
  std::vector<Point> points;
  for (vst3::int32 q = 0; q < changes.getParameterCount(); ++q) {
    vst3::IParamValueQueue* queue = changes.getParameterData(q);
    for (vst3::int32 i = 0; queue != nullptr && i < queue->getPointCount(); ++i) {
      Point p{queue->getParameterId(), 0, 0.0};
      if (queue->getPoint(i, &p.offset, &p.value) == vst3::kResultOk) points.push_back(p);
    }
  }
  return points;
}

// ExampleTest: the bundle loaded for one test; instances made from it are released before it unloads.
class ExampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = Module::load(example_bundle());
    ASSERT_TRUE(loaded) << loaded.error();
    module_.emplace(std::move(*loaded));
  }

  vst3::IPluginFactory& factory() { return *module_->factory(); }

  // A new instance of class `cid` answering I, initialised without a host context; empty on failure.
  template <class I>
  vst3::Ref<I> create(const char* cid) {
    const auto uid = tidewell_vsthost::proto::cid_of(cid);
    void* made = nullptr;
    if (!uid || factory().createInstance(uid->data(), I::iid.data(), &made) != vst3::kResultOk || made == nullptr) {
      return {};
    }
    auto object = vst3::Ref<I>::adopt(static_cast<I*>(made));
    const auto base = object.template query<vst3::IPluginBase>();
    if (!base || base->initialize(nullptr) != vst3::kResultOk) return {};
    return object;
  }

 private:
  std::optional<Module> module_;
};

// Audio: a processor of the example, set up at 48 kHz and processing, with channel buffers of its own for
// blocks of up to 4800 samples. Owns its processor reference and buffers; one per test.
class Audio {
 public:
  static constexpr double kRate = 48000.0;
  static constexpr vst3::int32 kMostSamples = 4800;

  Audio(vst3::Ref<vst3::IComponent> component, int channels)
      : component_(std::move(component)), inputs_(channels), outputs_(channels) {
    processor_ = component_.query<vst3::IAudioProcessor>();
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kMostSamples, kRate};
    ok_ = processor_ && processor_->setupProcessing(&setup) == vst3::kResultOk &&
          component_->setActive(1) == vst3::kResultOk && processor_->setProcessing(1) == vst3::kResultOk;
  }
  ~Audio() {
    if (processor_) processor_->setProcessing(0);
    if (component_) {
      component_->setActive(0);
      component_->terminate();
    }
  }
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool ok() const { return ok_; }
  vst3::IComponent& component() { return *component_.get(); }
  vst3::IAudioProcessor& processor() { return *processor_.get(); }

  // One block: every channel gets `input` (at most kMostSamples samples); the changes are the host's.
  // The processor's result; the output is in output(c).
  vst3::tresult process(const std::vector<float>& input, vst3::IParameterChanges* in_changes,
                        vst3::IParameterChanges* out_changes) {
    std::vector<float*> in_ptrs;
    std::vector<float*> out_ptrs;
    for (std::size_t c = 0; c < inputs_.size(); ++c) {
      inputs_[c] = input;
      outputs_[c].assign(input.size(), 7.0f);  // not what any block writes
      in_ptrs.push_back(inputs_[c].data());
      out_ptrs.push_back(outputs_[c].data());
    }
    vst3::AudioBusBuffers in{};
    in.numChannels = static_cast<vst3::int32>(inputs_.size());
    in.channelBuffers32 = in_ptrs.data();
    vst3::AudioBusBuffers out{};
    out.numChannels = static_cast<vst3::int32>(outputs_.size());
    out.channelBuffers32 = out_ptrs.data();
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = static_cast<vst3::int32>(input.size());
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = in_changes;
    data.outputParameterChanges = out_changes;
    return processor_->process(&data);
  }

  const std::vector<float>& output(std::size_t channel) const { return outputs_[channel]; }

  // The component state as bytes.
  std::vector<std::uint8_t> state() {
    auto stream = vst3::make<com::Stream>();
    if (component_->getState(stream.get()) != vst3::kResultOk) return {};
    const auto bytes = stream->data();
    return {bytes.begin(), bytes.end()};
  }

 private:
  vst3::Ref<vst3::IComponent> component_;
  vst3::Ref<vst3::IAudioProcessor> processor_;
  std::vector<std::vector<float>> inputs_;
  std::vector<std::vector<float>> outputs_;
  bool ok_ = false;
};

}  // namespace example_test
