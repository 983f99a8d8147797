#include "helper/com/message.hpp"

#include <utility>

namespace tidewell_vsthost::helper::com {

vst3::FIDString Message::getMessageID() noexcept { return id_ ? id_->c_str() : nullptr; }

void Message::setMessageID(vst3::FIDString id) noexcept {
  if (id == nullptr) {
    id_.reset();
    return;
  }
  // Copy before replacing: the caller may pass back the pointer getMessageID gave.
  std::string copy(id);
  id_ = std::move(copy);
}

vst3::IAttributeList* Message::getAttributes() noexcept {
  if (!attributes_) attributes_ = vst3::make<Attributes>();
  return attributes_.get();
}

}  // namespace tidewell_vsthost::helper::com
