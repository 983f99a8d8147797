#pragma once
// Frame: the IPlugFrame given to the plug-in's view, through which the view resizes its window.
// Holds its own hold on the window, so it can resize it for as long as the frame lives; owned by
// its references (the editor record's and the plug-in's).

#include "vst3/object.hpp"
#include "platform/platform.hpp"
#include "vst3/view.hpp"

namespace tidewell_vsthost::helper::window {

class Frame final : public vst3::Object<Frame, vst3::IPlugFrame> {
 public:
  explicit Frame(platform::Window window) noexcept : window_(std::move(window)) {}

  // Main thread, from the plug-in's user-interface code (off it, the window change is posted to the
  // main thread). Resizes the window's content to the new size, then tells the given view.
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* new_size) noexcept override;

  // Any thread: the platform's extra interface (the Linux run loop), asked by queryInterface.
  vst3::tresult query_other(const char* id, void** obj) noexcept;

 private:
  friend class vst3::Object<Frame, vst3::IPlugFrame>;
  ~Frame() = default;

  platform::Window window_;
};

}  // namespace tidewell_vsthost::helper::window
