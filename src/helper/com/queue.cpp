/*
 * Holds one parameter's points in a vector, in the order they were appended; offsets are neither
 * sorted nor checked here.
 */
#include "helper/com/queue.hpp"

namespace tidewell_vsthost::helper::com {

Queue::Queue(vst3::ParamID id, std::size_t expected) : id_(id) { points_.reserve(expected); }

vst3::ParamID Queue::getParameterId() noexcept { return id_; }

vst3::int32 Queue::getPointCount() noexcept { return static_cast<vst3::int32>(points_.size()); }

vst3::tresult Queue::getPoint(vst3::int32 index, vst3::int32* sampleOffset, vst3::ParamValue* value) noexcept {
  // Valid indexes run from 0 to getPointCount() - 1, and both outputs are required, so a refused
  // call writes neither.
  if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return vst3::kInvalidArgument;
  if (sampleOffset == nullptr || value == nullptr) return vst3::kInvalidArgument;
  const Point& point = points_[static_cast<std::size_t>(index)];
  *sampleOffset = point.offset;
  *value = point.value;
  return vst3::kResultOk;
}

vst3::tresult Queue::addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32* index) noexcept {
  append(sampleOffset, value);
  // The new point is the last one, so the first point added gets index 0.
  if (index != nullptr) *index = static_cast<vst3::int32>(points_.size() - 1);
  return vst3::kResultOk;
}

}  // namespace tidewell_vsthost::helper::com
