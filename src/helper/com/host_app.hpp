#pragma once
// HostApp: the host application object given to the plug-in's initialize; it names the host and
// makes message objects. No payload; owned by the Instance (one reference) and by whoever adds one.

#include "vst3/object.hpp"
#include "vst3/host.hpp"

namespace tidewell_vsthost::helper::com {

class HostApp final : public vst3::Object<HostApp, vst3::IHostApplication> {
 public:
  HostApp() noexcept = default;

  // Any thread. Writes "Tidewell" and one zero unit; the rest of the buffer stays as it was.
  vst3::tresult getName(vst3::char16* name) noexcept override;
  // Any thread. Makes a Message for (IMessage, IMessage) or an Attributes for (IAttributeList,
  // IAttributeList); the caller owns the new object's one reference.
  vst3::tresult createInstance(vst3::TUID cid, vst3::TUID interface_id, void** obj) noexcept override;

  // Any thread: the platform's extra interface (the Linux run loop), asked by queryInterface.
  vst3::tresult query_other(const char* id, void** obj) noexcept;

 private:
  friend class vst3::Object<HostApp, vst3::IHostApplication>;
  ~HostApp() = default;
};

}  // namespace tidewell_vsthost::helper::com
