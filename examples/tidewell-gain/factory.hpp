#pragma once
// Factory: the module's class factory, offering a processor and a controller class for each of the
// stereo and the mono effect. Owns one reference
// on the host context it was given, if any; made afresh for each GetPluginFactory call and owned by its caller.

#include "object.hpp"

namespace tidewell_gain {

class Factory final : public Object<Factory, vst3::IPluginFactory3> {
 public:
  Factory() noexcept = default;

  // The host's main thread.
  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) noexcept override;
  vst3::int32 countClasses() noexcept override;
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) noexcept override;
  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) noexcept override;
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) noexcept override;
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) noexcept override;
  vst3::tresult setHostContext(vst3::FUnknown* context) noexcept override;

 private:
  friend class Object<Factory, vst3::IPluginFactory3>;
  ~Factory() = default;

  // Kept for the editor, which may want the host's run loop; nothing else uses it.
  vst3::Ref<vst3::FUnknown> context_;
};

}  // namespace tidewell_gain
