#pragma once
// The plug-in side of the window unit tests: an edit controller that makes fixture views and a
// recorder of every line they report. Owned by the test.

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/common/plain.hpp"
#include "fixtures/common/plugin_object.hpp"
#include "fixtures/editor/view.hpp"
#include "vst3/component.hpp"

namespace window_test {

// Recorder: the lines reported by the views, in order. Main thread (and threads the test joins).
struct Recorder {
  std::vector<std::string> lines;

  fixture::editor::Sink sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  // Index of the first line starting with `prefix`, or -1.
  long find(const std::string& prefix) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    }
    return -1;
  }
  bool has(const std::string& prefix) const { return find(prefix) >= 0; }
  long count(const std::string& prefix) const {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

// Controller: a plain edit controller (fixtures/common/plain.hpp) that answers createView with a fresh
// fixture view scripted by `script` (or with null).
class Controller final : public fixture::PluginObject<Controller, fixture::Plain<vst3::IEditController>> {
 public:
  Controller(Recorder& recorder, fixture::editor::ViewScript script, bool gives_view = true)
      : recorder_(recorder), script_(script), gives_view_(gives_view) {}

  vst3::IPlugView* createView(vst3::FIDString name) override {
    recorder_.lines.push_back(std::string("createView ") + (name != nullptr ? name : "null"));
    if (!gives_view_) return nullptr;
    last_view = new fixture::editor::View(script_, recorder_.sink());
    return last_view;
  }

  // The view made last; valid while the test knows it lives.
  fixture::editor::View* last_view = nullptr;

 private:
  Recorder& recorder_;
  fixture::editor::ViewScript script_;
  bool gives_view_;
};

}  // namespace window_test
