#pragma once
// Handler: the component handler given to the plug-in's controller; it records reported edits and
// marks the state as changed. Holds one share each of the edit list and the changed flag; owned by
// the Instance (one reference) and the controller's own references.

#include <atomic>
#include <memory>

#include "helper/com/edits.hpp"
#include "vst3/object.hpp"
#include "vst3/host.hpp"

namespace tidewell_vsthost::helper::com {

class Handler final : public vst3::Object<Handler, vst3::IComponentHandler> {
 public:
  Handler(std::shared_ptr<SharedEdits> edits, std::shared_ptr<std::atomic<bool>> changed) noexcept;

  // Any thread (in practice the main thread while the editor is open). Never calls into the plug-in;
  // performEdit holds the edit list's lock only for the append.
  vst3::tresult beginEdit(vst3::ParamID id) noexcept override;
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) noexcept override;
  vst3::tresult endEdit(vst3::ParamID id) noexcept override;
  vst3::tresult restartComponent(vst3::int32 flags) noexcept override;

 private:
  friend class vst3::Object<Handler, vst3::IComponentHandler>;
  ~Handler() = default;

  std::shared_ptr<SharedEdits> edits_;
  std::shared_ptr<std::atomic<bool>> changed_;
};

}  // namespace tidewell_vsthost::helper::com
