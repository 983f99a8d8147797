// One block through the plug-in's audio processor, with the edits reported since the last block.

#include <algorithm>
#include <cstring>
#include <memory>

#include "helper/com/changes.hpp"
#include "helper/instance/instance.hpp"

namespace tidewell_vsthost::helper::instance {

std::expected<void, std::string> Instance::process(std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min({left.size(), right.size(), max_block_});
  const std::size_t bytes = n * sizeof(float);
  // The plug-in reads its input where the request's samples lie: the channels are overwritten by the
  // output on success, and nothing of them is sent after a failure. The outputs get one zero-filled
  // allocation of their own, each channel at least one sample long, so no input shares their storage.
  const std::size_t stride = std::max<std::size_t>(n, 1);
  const std::unique_ptr<float[]> outputs = std::make_unique<float[]>(2 * stride);
  float* channels_out[2] = {outputs.get(), outputs.get() + stride};
  // With no samples the request may have no storage to point at; the pointers stay non-null and distinct.
  float no_input[2] = {0.0f, 0.0f};
  float* channels_in[2] = {&no_input[0], &no_input[1]};
  if (n > 0) {
    channels_in[0] = left.data();
    channels_in[1] = right.data();
  }

  // Edits reported while the plug-in processes this block wait for the next one.
  const std::vector<com::Edit> edits = edits_->take();
  vst3::Ref<com::Changes> changes;
  if (!edits.empty()) changes = com::Changes::of(edits);

  vst3::AudioBusBuffers input{};
  input.numChannels = 2;
  input.silenceFlags = 0;
  input.channelBuffers32 = channels_in;
  vst3::AudioBusBuffers output{};
  output.numChannels = 2;
  output.silenceFlags = 0;
  output.channelBuffers32 = channels_out;
  vst3::ProcessData data{};
  data.processMode = vst3::kRealtime;
  data.symbolicSampleSize = vst3::kSample32;
  data.numSamples = static_cast<vst3::int32>(n);
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &input;
  data.outputs = &output;
  data.inputParameterChanges = changes.get();  // null when no edits are pending
  data.outputParameterChanges = nullptr;
  data.inputEvents = nullptr;
  data.outputEvents = nullptr;
  data.processContext = nullptr;

  const vst3::tresult result = processor_->process(&data);
  if (result != vst3::kResultOk) return std::unexpected("it said " + std::to_string(result) + " to a block");
  if (n > 0) {
    std::memcpy(left.data(), channels_out[0], bytes);
    std::memcpy(right.data(), channels_out[1], bytes);
  }
  return {};
}

}  // namespace tidewell_vsthost::helper::instance
