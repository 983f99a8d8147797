#pragma once
// Editor: the editor record, empty or holding the window, the plug-in's view and the Frame given to
// it, one reference (hold) on each. At most one per process; owned and used by the main thread.

#include "helper/window/frame.hpp"
#include "platform/platform.hpp"
#include "vst3/ref.hpp"
#include "vst3/view.hpp"

namespace tidewell_vsthost::helper::window {

struct Editor {
  Editor(platform::Window w, vst3::Ref<vst3::IPlugView> v, vst3::Ref<Frame> f) noexcept
      : window(std::move(w)), view(std::move(v)), frame(std::move(f)) {}
  Editor(Editor&&) noexcept = default;
  Editor& operator=(Editor&&) noexcept = delete;
  // Dropped without drop_editor: the window, the view and the frame are released in that order,
  // without calling the view's removed().
  ~Editor() {
    window = {};
    view.reset();
    frame.reset();
  }

  platform::Window window;
  vst3::Ref<vst3::IPlugView> view;
  vst3::Ref<Frame> frame;
};

}  // namespace tidewell_vsthost::helper::window
