#pragma once
// Editor: the editor record, empty or holding the window, the plug-in's view and the Frame given to
// it, one reference (hold) on each, and the meter timer while the window is shown. At most one per
// process; owned and used by the main thread.

#include "helper/window/frame.hpp"
#include "platform/platform.hpp"
#include "vst3/ref.hpp"
#include "vst3/view.hpp"

namespace tidewell_vsthost::helper::window {

struct Editor {
  Editor(platform::Window w, vst3::Ref<vst3::IPlugView> v, vst3::Ref<Frame> f) noexcept
      : frame(std::move(f)), view(std::move(v)), window(std::move(w)) {}
  Editor(Editor&&) noexcept = default;
  Editor& operator=(Editor&&) noexcept = delete;

  // Declared in reverse order of release: an Editor going away (drop_editor first detaches the view;
  // dropped without it, the view's removed() is never called) lets go of the window, then the view,
  // then the frame.
  vst3::Ref<Frame> frame;
  vst3::Ref<vst3::IPlugView> view;
  platform::Window window;
  platform::RepeatingTimer meters;  // empty while hidden, or without output values to pull
};

}  // namespace tidewell_vsthost::helper::window
