/*
 * Groups parameter changes into one Queue per id, either all at once from a list of edits (of) or
 * point by point (add, through addParameterData). queues_ and ids_ run in parallel, and only their
 * first used_ places count. clear sets used_ to 0 but keeps the queues, which later new ids take
 * over in order.
 */
#include "helper/com/changes.hpp"

#include <algorithm>

namespace tidewell_vsthost::helper::com {

// Edits (7, 0.1), (3, 0.5), (7, 0.2) give a queue for 7 with two points, then one for 3 with one.
vst3::Ref<Changes> Changes::of(std::span<const Edit> edits) {
  vst3::Ref<Changes> changes = vst3::make<Changes>();
  Changes& self = *changes.get();
  // At most one queue per edit: the lists never grow again while they are filled.
  self.queues_.reserve(edits.size());
  self.ids_.reserve(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const auto [id, value] = edits[i];
    const std::size_t at = self.position_of(id);
    if (at < self.used_) {
      self.queues_[at]->append(0, value);
      continue;
    }
    // A new id: size its queue for every edit of this id still to come.
    const auto rest = edits.subspan(i);
    const auto expected = std::count_if(rest.begin(), rest.end(), [id](const Edit& e) { return e.first == id; });
    vst3::Ref<Queue> queue = vst3::make<Queue>(id, static_cast<std::size_t>(expected));
    queue->append(0, value);
    self.queues_.push_back(std::move(queue));
    self.ids_.push_back(id);
    ++self.used_;
  }
  return changes;
}

std::size_t Changes::position_of(vst3::ParamID id) const noexcept {
  // The search must end at used_: the places after it still hold ids from before the last clear.
  const auto used = ids_.begin() + static_cast<std::ptrdiff_t>(used_);
  return static_cast<std::size_t>(std::find(ids_.begin(), used, id) - ids_.begin());
}

void Changes::add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value) {
  // The id pointer is not null, so addParameterData sets index to a valid place, new or existing.
  vst3::int32 index = 0;
  (void)addParameterData(&id, &index);
  queues_[static_cast<std::size_t>(index)]->append(offset, value);
}

void Changes::clear() noexcept {
  for (std::size_t i = 0; i < used_; ++i) queues_[i]->clear();
  used_ = 0;
}

vst3::int32 Changes::getParameterCount() noexcept { return static_cast<vst3::int32>(used_); }

vst3::IParamValueQueue* Changes::getParameterData(vst3::int32 index) noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= used_) return nullptr;
  return queues_[static_cast<std::size_t>(index)].get();
}

vst3::IParamValueQueue* Changes::addParameterData(const vst3::ParamID* id, vst3::int32* index) noexcept {
  if (id == nullptr) return nullptr;
  const vst3::ParamID wanted = *id;
  const std::size_t at = position_of(wanted);
  if (at == used_) {
    // With used_ at 1 and three queues made, a new id takes over place 1; a queue is made only
    // when none waits.
    if (used_ < queues_.size()) {
      queues_[used_]->reuse_for(wanted);  // emptied by clear()
      ids_[used_] = wanted;
    } else {
      queues_.push_back(vst3::make<Queue>(wanted));
      ids_.push_back(wanted);
    }
    ++used_;
  }
  if (index != nullptr) *index = static_cast<vst3::int32>(at);
  return queues_[at].get();
}

}  // namespace tidewell_vsthost::helper::com
