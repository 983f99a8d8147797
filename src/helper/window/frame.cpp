// Frame: the view's way to resize its window.

#include "helper/window/frame.hpp"

#include <cstdint>

#include "platform/platform.hpp"

namespace tidewell_vsthost::helper::window {

vst3::tresult Frame::resizeView(vst3::IPlugView* view, vst3::ViewRect* new_size) noexcept {
  if (new_size == nullptr) return vst3::kInvalidArgument;
  // Differences of 32-bit edges, taken in 64 bits so that no pair of edges can overflow.
  const auto width = std::int64_t{new_size->right} - new_size->left;
  const auto height = std::int64_t{new_size->bottom} - new_size->top;
  window_.resize(static_cast<double>(width), static_cast<double>(height));
  if (view != nullptr) view->onSize(new_size);  // result ignored
  return vst3::kResultOk;
}

vst3::tresult Frame::query_other(const char* id, void** obj) noexcept {
  return platform::query_platform_interface(id, obj);
}

}  // namespace tidewell_vsthost::helper::window
