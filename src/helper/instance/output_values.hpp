#pragma once
// OutputValues: the latest value of each output parameter the processor reported (meters, readouts),
// on its way to the controller, which gets it on the main thread through setParamNormalized. Such
// values are not edits: they never reach the processor, the changed flag or the parent. Shared by the
// Instance and the one hand-off task in flight; holds the controller borrowed (see close()).

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "vst3/component.hpp"

namespace tidewell_vsthost::helper::instance {

class OutputValues : public std::enable_shared_from_this<OutputValues> {
 public:
  explicit OutputValues(vst3::IEditController* controller);

  // Serving thread: remembers the value; a later one for the same id replaces it. Allocates only
  // when an id is seen for the first time beyond the room reserved.
  void put(vst3::ParamID id, vst3::ParamValue value);

  // Serving thread: has the main thread give the remembered values to the controller, unless such a
  // hand-off is already on its way (it then takes these values too). Never waits for the main thread.
  void send();

  // Main thread, at teardown, before the controller is terminated: nothing reaches it after this.
  void close() noexcept;

 private:
  // Main thread: gives the controller what was remembered.
  void deliver();

  vst3::IEditController* controller_;  // borrowed from the Instance; used on the main thread until close()
  std::mutex mutex_;                    // guards pending_, posted_ and closed_
  std::vector<std::pair<vst3::ParamID, vst3::ParamValue>> pending_;
  std::vector<std::pair<vst3::ParamID, vst3::ParamValue>> delivering_;  // main thread only
  bool posted_ = false;
  bool closed_ = false;
};

}  // namespace tidewell_vsthost::helper::instance
