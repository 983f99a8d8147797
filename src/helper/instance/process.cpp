// One block through the plug-in's audio processor, with the edits reported since the last block,
// in pieces of at most max block samples.

#include <algorithm>
#include <string>

#include "helper/com/changes.hpp"
#include "helper/instance/instance.hpp"
#include "proto/piece_points.hpp"

namespace tidewell_vsthost::helper::instance {

std::expected<void, std::string> Instance::process(std::span<float> left, std::span<float> right,
                                                   std::span<const proto::Point> points) {
  const std::size_t total = std::min(left.size(), right.size());
  // Edits reported while the plug-in processes this block wait for the next one.
  const std::vector<com::Edit> edits = edits_->take();
  block_outputs_.clear();

  std::size_t offset = 0;
  do {  // an empty block still goes to the plug-in once
    const std::size_t n = std::min(total - offset, max_block_);
    const vst3::tresult result = process_piece(left, right, offset, n, changes_for_piece(edits, points, offset, n));
    if (result != vst3::kResultOk) return std::unexpected("it said " + std::to_string(result) + " to a block");
    offset += n;
  } while (offset < total);
  // Where each parameter the parent moved now stands, for the controller.
  if (parent_values_) {
    for (const proto::Point& point : points) parent_values_->put(point.id, point.value);
  }
  return {};
}

vst3::IParameterChanges* Instance::changes_for_piece(std::span<const com::Edit> edits,
                                                     std::span<const proto::Point> points, std::size_t offset,
                                                     std::size_t n) {
  com::Changes& changes = *input_changes_.get();
  changes.clear();
  if (offset == 0) {
    for (const auto& [id, value] : edits) changes.add(id, 0, value);
  }
  piece_points_.clear();
  proto::piece_points(points, offset, n, piece_points_);
  for (const proto::Point& point : piece_points_) {
    changes.add(point.id, static_cast<vst3::int32>(point.offset), point.value);
  }
  return changes.getParameterCount() > 0 ? &changes : nullptr;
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
  forward_output_values();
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
    if (points <= 0 || queue->getPoint(points - 1, &offset, &last) != vst3::kResultOk) continue;
    const vst3::ParamID id = queue->getParameterId();
    if (output_values_) output_values_->put(id, last);
    const auto known = std::find_if(block_outputs_.begin(), block_outputs_.end(),
                                    [id](const proto::OutputValue& v) { return v.id == id; });
    if (known != block_outputs_.end()) {
      known->value = last;
    } else if (block_outputs_.size() < OUTPUT_PARAMETERS_KEPT) {  // within the room reserved
      block_outputs_.push_back({id, last});
    }
  }
}

}  // namespace tidewell_vsthost::helper::instance
