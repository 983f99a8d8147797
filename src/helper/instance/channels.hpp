#pragma once
// Channels: the audio buffers of one side of the plug-in's main bus: `count` channels of `capacity`
// samples, each channel 64-byte aligned (plug-ins use aligned vector loads on host buffers). Made
// once at set-up for max block samples; owned by the Instance and used by the serving thread alone.

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace tidewell_vsthost::helper::instance {

class Channels {
 public:
  static constexpr std::size_t ALIGNMENT = 64;

  Channels() = default;
  // Main thread, at set-up: zeroed storage. Exhausted memory ends the process.
  Channels(std::size_t count, std::size_t capacity);

  std::size_t count() const noexcept { return pointers_.size(); }
  float* channel(std::size_t index) noexcept { return pointers_[index]; }

  // Serving thread: the channel pointers as the plug-in is handed them, set afresh each call so a
  // plug-in that wrote over the list last time gets the right ones again. Stable storage.
  float** pointers() noexcept;

  // Serving thread: the first n samples of every channel set to zero.
  void silence(std::size_t n) noexcept;

 private:
  struct Free {
    void operator()(float* storage) const noexcept { ::operator delete[](storage, std::align_val_t{ALIGNMENT}); }
  };
  std::unique_ptr<float, Free> storage_;
  std::vector<float*> pointers_;  // where each channel starts
  std::vector<float*> handed_;    // the copy the plug-in gets
};

// Serving thread: samples [offset, offset + n) of the parent's stereo into the plug-in's input
// channels: one channel gets the mean of left and right; two or more get left, right, then silence.
void load_stereo(Channels& inputs, std::span<const float> left, std::span<const float> right, std::size_t offset,
                 std::size_t n) noexcept;

// Serving thread: the plug-in's output channels back into the parent's stereo at [offset, offset + n):
// one channel goes to both sides; two or more give their first two; none gives silence.
void store_stereo(Channels& outputs, std::span<float> left, std::span<float> right, std::size_t offset,
                  std::size_t n) noexcept;

}  // namespace tidewell_vsthost::helper::instance
