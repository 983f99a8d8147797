// One block through the plug-in's audio processor, with the edits reported since the last block,
// in pieces of at most max block samples.

#include <algorithm>
#include <string>

#include "helper/com/changes.hpp"
#include "helper/instance/instance.hpp"

namespace tidewell_vsthost::helper::instance {

std::expected<void, std::string> Instance::process(std::span<float> left, std::span<float> right) {
  const std::size_t total = std::min(left.size(), right.size());
  // Edits reported while the plug-in processes this block wait for the next one.
  const std::vector<com::Edit> edits = edits_->take();
  vst3::Ref<com::Changes> changes;
  if (!edits.empty()) changes = com::Changes::of(edits);

  std::size_t offset = 0;
  do {  // an empty block still goes to the plug-in once
    const std::size_t n = std::min(total - offset, max_block_);
    const vst3::tresult result = process_piece(left, right, offset, n, offset == 0 ? changes.get() : nullptr);
    if (result != vst3::kResultOk) return std::unexpected("it said " + std::to_string(result) + " to a block");
    offset += n;
  } while (offset < total);
  return {};
}

vst3::tresult Instance::process_piece(std::span<float> left, std::span<float> right, std::size_t offset,
                                      std::size_t n, vst3::IParameterChanges* changes) {
  load_stereo(inputs_, left, right, offset, n);
  outputs_.silence(n);
  output_changes_->clear();

  vst3::AudioBusBuffers input{};
  input.numChannels = static_cast<vst3::int32>(inputs_.count());
  input.silenceFlags = 0;
  input.channelBuffers32 = inputs_.pointers();
  vst3::AudioBusBuffers output{};
  output.numChannels = static_cast<vst3::int32>(outputs_.count());
  output.silenceFlags = 0;
  output.channelBuffers32 = outputs_.pointers();
  vst3::ProcessData data{};
  data.processMode = vst3::kRealtime;
  data.symbolicSampleSize = vst3::kSample32;
  data.numSamples = static_cast<vst3::int32>(n);
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &input;
  data.outputs = &output;
  data.inputParameterChanges = changes;  // null when no edits are pending
  data.outputParameterChanges = output_changes_.get();
  data.inputEvents = nullptr;
  data.outputEvents = nullptr;
  data.processContext = nullptr;

  const vst3::tresult result = processor_->process(&data);
  if (result != vst3::kResultOk) return result;
  store_stereo(outputs_, left, right, offset, n);
  if (output_values_) forward_output_values();
  return result;
}

void Instance::forward_output_values() {
  com::Changes& reported = *output_changes_.get();
  const vst3::int32 count = reported.getParameterCount();
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::IParamValueQueue* queue = reported.getParameterData(i);
    const vst3::int32 points = queue->getPointCount();
    vst3::int32 offset = 0;
    vst3::ParamValue last = 0;
    // The last point is where the parameter stands at the end of the piece.
    if (points > 0 && queue->getPoint(points - 1, &offset, &last) == vst3::kResultOk) {
      output_values_->put(queue->getParameterId(), last);
    }
  }
}

}  // namespace tidewell_vsthost::helper::instance
