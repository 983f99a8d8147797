#pragma once
// Changes: the parameter changes handed to the processor with one block, one Queue per parameter id
// in first-seen order. Holds one reference on each queue; owned by the block that made it and added references.

#include <cstdint>
#include <span>
#include <vector>

#include "helper/com/edits.hpp"
#include "vst3/object.hpp"
#include "helper/com/queue.hpp"
#include "vst3/host.hpp"
#include "vst3/ref.hpp"

namespace tidewell_vsthost::helper::com {

class Changes final : public vst3::Object<Changes, vst3::IParameterChanges> {
 public:
  Changes() noexcept = default;

  // Serving thread, once per block with edits pending: one queue per id, one point (offset 0) per
  // edit in edit order. Allocates the Changes, its two lists and each queue with its points, nothing more.
  static vst3::Ref<Changes> of(std::span<const Edit> edits);

  // Serving thread, before each piece: empties the changes, keeping every queue made so far (and its
  // points' storage) for reuse, so a warm block allocates nothing.
  void clear() noexcept;
  // Serving thread, while a piece's input changes are built: appends the point to the id's queue,
  // making the queue (or reusing an emptied one) when the id is new.
  void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);

  // All three: the serving thread, during one process call; no lock. Queues are borrowed: no reference added.
  vst3::int32 getParameterCount() noexcept override;
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) noexcept override;
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID* id, vst3::int32* index) noexcept override;

 private:
  friend class vst3::Object<Changes, vst3::IParameterChanges>;
  ~Changes() = default;

  // Position of id among the used queues, or used_ when absent.
  std::size_t position_of(vst3::ParamID id) const noexcept;

  std::vector<vst3::Ref<Queue>> queues_;  // the first used_ are in use; the rest wait for reuse
  std::vector<vst3::ParamID> ids_;        // parallel to queues_; each id once among the used
  std::size_t used_ = 0;
};

}  // namespace tidewell_vsthost::helper::com
