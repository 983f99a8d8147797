#pragma once
// OutputValues: the latest value of each output parameter the processor reported (meters, readouts),
// kept for the controller, which gets them on the main thread through setParamNormalized when someone
// pulls them (the editor's meter timer). Such values are not edits: they never reach the processor, the
// changed flag or the parent. The serving thread only stores and never waits or wakes anyone; shared
// by the Instance and whoever pulls, and holds the controller borrowed (see close()).

#include <atomic>
#include <cstddef>
#include <memory>

#include "vst3/component.hpp"

namespace tidewell_vsthost::helper::instance {

// How many output parameters an instance keeps values of: more than the meters and readouts of any
// effect we know (a 31-band analyser in stereo has 62), at 24 bytes each.
inline constexpr std::size_t OUTPUT_PARAMETERS_KEPT = 256;

class OutputValues {
 public:
  // Main thread, at set-up: room for `capacity` output parameters (at least one).
  OutputValues(vst3::IEditController* controller, std::size_t capacity);

  // Serving thread: remembers the value; a later one for the same id replaces it. No lock, no
  // allocation, no system call. Once `capacity` ids are known, a further new id is not kept.
  void put(vst3::ParamID id, vst3::ParamValue value) noexcept;

  // Main thread: gives the controller each value stored since the last delivery, the latest per id.
  // Nothing after close().
  void deliver();

  // Main thread, at teardown, before the controller is terminated: nothing reaches it after this.
  void close() noexcept { controller_ = nullptr; }

 private:
  // Slot: one output parameter. Its id is written once, before `used_` counts it; `fresh` says the
  // value has not been delivered yet.
  struct Slot {
    std::atomic<vst3::ParamID> id{0};
    std::atomic<vst3::ParamValue> value{0};
    std::atomic<bool> fresh{false};
  };
  static_assert(std::atomic<vst3::ParamValue>::is_always_lock_free);

  vst3::IEditController* controller_;  // borrowed from the Instance; main thread only
  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_;
  std::atomic<std::size_t> used_{0};  // written by the serving thread only
};

}  // namespace tidewell_vsthost::helper::instance
