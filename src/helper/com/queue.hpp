#pragma once
// Queue: the value changes of one parameter within one block, as (sample offset, value) points in the
// order they were added. Owns its points; owned by its Changes (one reference) and added references.

#include <cstddef>
#include <vector>

#include "vst3/object.hpp"
#include "vst3/host.hpp"

namespace tidewell_vsthost::helper::com {

class Queue final : public vst3::Object<Queue, vst3::IParamValueQueue> {
 public:
  // An empty queue for `id` with room for `expected` points.
  explicit Queue(vst3::ParamID id, std::size_t expected = 0);

  // All four: the serving thread, during one process call; no lock.
  vst3::ParamID getParameterId() noexcept override;
  vst3::int32 getPointCount() noexcept override;
  vst3::tresult getPoint(vst3::int32 index, vst3::int32* sampleOffset, vst3::ParamValue* value) noexcept override;
  vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32* index) noexcept override;

  // Serving thread, between blocks: no points, the storage kept.
  void clear() noexcept { points_.clear(); }
  // Serving thread, between blocks: an empty queue of another parameter.
  void reuse_for(vst3::ParamID id) noexcept {
    id_ = id;
    points_.clear();
  }
  // Appends a point, as addPoint without an index; used while the block's changes are built.
  void append(vst3::int32 sampleOffset, vst3::ParamValue value) { points_.push_back({sampleOffset, value}); }

 private:
  friend class vst3::Object<Queue, vst3::IParamValueQueue>;
  ~Queue() = default;

  struct Point {
    vst3::int32 offset;
    vst3::ParamValue value;
  };

  vst3::ParamID id_;
  std::vector<Point> points_;
};

}  // namespace tidewell_vsthost::helper::com
