#pragma once
// Message: a message a plug-in passes between its component and controller: an optional id text and
// an attribute list made on first use. Owns its id copy and one reference on that list; owned by its
// maker (HostApp::createInstance's caller) and whoever adds a reference.

#include <optional>
#include <string>

#include "helper/com/attributes.hpp"
#include "vst3/object.hpp"
#include "vst3/host.hpp"
#include "vst3/ref.hpp"

namespace tidewell_vsthost::helper::com {

class Message final : public vst3::Object<Message, vst3::IMessage> {
 public:
  Message() noexcept = default;

  // One thread at a time (the plug-in's). Null when no id is set; valid until the next setMessageID.
  vst3::FIDString getMessageID() noexcept override;
  // One thread at a time. Keeps a copy up to the first zero byte; null drops the id.
  void setMessageID(vst3::FIDString id) noexcept override;
  // One thread at a time. The same list on every call, borrowed: no reference is added for the caller.
  vst3::IAttributeList* getAttributes() noexcept override;

 private:
  friend class vst3::Object<Message, vst3::IMessage>;
  ~Message() = default;

  std::optional<std::string> id_;
  vst3::Ref<Attributes> attributes_;
};

}  // namespace tidewell_vsthost::helper::com
