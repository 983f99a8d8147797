/*
 * Turns the controller's reports into an entry in the shared edit list and a raised changed flag,
 * which this code never lowers.
 */
#include "helper/com/handler.hpp"

#include <utility>

namespace tidewell_vsthost::helper::com {

Handler::Handler(std::shared_ptr<SharedEdits> edits, std::shared_ptr<std::atomic<bool>> changed) noexcept
    : edits_(std::move(edits)), changed_(std::move(changed)) {}

vst3::tresult Handler::beginEdit(vst3::ParamID) noexcept { return vst3::kResultOk; }

// The edit is appended before the flag is raised, so a thread that sees this store finds the edit
// already listed or taken.
vst3::tresult Handler::performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) noexcept {
  edits_->append(id, valueNormalized);
  changed_->store(true);
  return vst3::kResultOk;
}

vst3::tresult Handler::endEdit(vst3::ParamID) noexcept {
  changed_->store(true);
  return vst3::kResultOk;
}

vst3::tresult Handler::restartComponent(vst3::int32) noexcept {
  changed_->store(true);
  return vst3::kResultOk;
}

}  // namespace tidewell_vsthost::helper::com
