/*
 * Answers a plug-in's questions to its host: the host's name, new message and attribute list
 * objects, and interfaces that only the platform can supply.
 */
#include "helper/com/host_app.hpp"

#include <algorithm>
#include <string_view>

#include "helper/com/attributes.hpp"
#include "helper/com/message.hpp"
#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::com {

namespace {
constexpr std::u16string_view NAME = u"Tidewell";
}

vst3::tresult HostApp::getName(vst3::char16* name) noexcept {
  if (name == nullptr) return vst3::kInvalidArgument;
  // No buffer size is passed in: the caller must have room for 9 units, 8 letters and the zero.
  std::copy(NAME.begin(), NAME.end(), name);
  name[NAME.size()] = 0;
  return vst3::kResultOk;
}

vst3::tresult HostApp::createInstance(vst3::TUID cid, vst3::TUID interface_id, void** obj) noexcept {
  if (obj == nullptr) return vst3::kInvalidArgument;
  // Both ids must name the same interface. The cast matters because the caller reads the void
  // pointer as that interface, and detach hands over the reference without releasing it. Other
  // pairs get a null object and kNoInterface.
  if (vst3::matches(cid, vst3::IMessage::iid) && vst3::matches(interface_id, vst3::IMessage::iid)) {
    *obj = static_cast<vst3::IMessage*>(vst3::make<Message>().detach());
    return vst3::kResultOk;
  }
  if (vst3::matches(cid, vst3::IAttributeList::iid) && vst3::matches(interface_id, vst3::IAttributeList::iid)) {
    *obj = static_cast<vst3::IAttributeList*>(vst3::make<Attributes>().detach());
    return vst3::kResultOk;
  }
  *obj = nullptr;
  return vst3::kNoInterface;
}

vst3::tresult HostApp::query_other(const char* id, void** obj) noexcept {
  // A refused query leaves the caller's pointer as it was, whatever the platform does with its own.
  void* found = nullptr;
  const vst3::tresult result = platform::query_platform_interface(id, &found);
  if (result == vst3::kResultOk) *obj = found;
  return result;
}

}  // namespace tidewell_vsthost::helper::com
