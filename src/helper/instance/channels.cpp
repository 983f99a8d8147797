/*
 * Holds one bus side's audio in a single aligned block and copies the parent's stereo in and out
 * of it. Construction lays the channels out at equal strides; after that, load_stereo fills the
 * input side before the plug-in runs and store_stereo reads the output side afterwards. Both go
 * through the private pointer list, so a plug-in that overwrites the list it was handed can't
 * misdirect them. Sample counts aren't checked here: n must fit the capacity, and offset + n the
 * parent's spans.
 */
#include "helper/instance/channels.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tidewell_vsthost::helper::instance {
namespace {

// Samples per channel rounded up so that every channel starts on an aligned address.
constexpr std::size_t stride_for(std::size_t capacity) noexcept {
  constexpr std::size_t per_line = Channels::ALIGNMENT / sizeof(float);
  // With 4-byte floats a line holds 16 samples, so a capacity of 100 gives (100 + 15) / 16 * 16 =
  // 112, and 0 gives 16.
  return (std::max<std::size_t>(capacity, 1) + per_line - 1) / per_line * per_line;
}

}  // namespace

Channels::Channels(std::size_t count, std::size_t capacity) {
  const std::size_t stride = stride_for(capacity);
  const std::size_t total = std::max<std::size_t>(count, 1) * stride;
  auto* raw = static_cast<float*>(::operator new[](total * sizeof(float), std::align_val_t{ALIGNMENT}, std::nothrow));
  if (raw == nullptr) std::abort();
  std::memset(raw, 0, total * sizeof(float));
  storage_.reset(raw);
  pointers_.resize(count);
  // These point into the heap block, so they stay right when the object is moved, as set_up does.
  for (std::size_t c = 0; c < count; ++c) pointers_[c] = raw + c * stride;
  // Sizes the handed list now, so pointers() only copies and never allocates.
  handed_ = pointers_;
}

float** Channels::pointers() noexcept {
  std::copy(pointers_.begin(), pointers_.end(), handed_.begin());
  return handed_.data();
}

void Channels::silence(std::size_t n) noexcept {
  for (float* channel : pointers_) std::memset(channel, 0, n * sizeof(float));
}

void load_stereo(Channels& inputs, std::span<const float> left, std::span<const float> right, std::size_t offset,
                 std::size_t n) noexcept {
  const std::size_t count = inputs.count();
  if (count == 0 || n == 0) return;
  const float* l = left.data() + offset;
  const float* r = right.data() + offset;
  if (count == 1) {
    float* mono = inputs.channel(0);
    // Halving keeps full-scale input in range: 1.0 and 1.0 give 1.0, not 2.0.
    for (std::size_t i = 0; i < n; ++i) mono[i] = 0.5f * (l[i] + r[i]);
    return;
  }
  std::memcpy(inputs.channel(0), l, n * sizeof(float));
  std::memcpy(inputs.channel(1), r, n * sizeof(float));
  // Whatever the plug-in left in its extra inputs last block is not this block's sound.
  for (std::size_t c = 2; c < count; ++c) std::memset(inputs.channel(c), 0, n * sizeof(float));
}

void store_stereo(Channels& outputs, std::span<float> left, std::span<float> right, std::size_t offset,
                  std::size_t n) noexcept {
  if (n == 0) return;
  float* l = left.data() + offset;
  float* r = right.data() + offset;
  switch (outputs.count()) {
    case 0:
      // The block is processed in place, so without this the parent would get its own input back.
      std::memset(l, 0, n * sizeof(float));
      std::memset(r, 0, n * sizeof(float));
      return;
    case 1:
      std::memcpy(l, outputs.channel(0), n * sizeof(float));
      std::memcpy(r, outputs.channel(0), n * sizeof(float));
      return;
    default:
      std::memcpy(l, outputs.channel(0), n * sizeof(float));
      std::memcpy(r, outputs.channel(1), n * sizeof(float));
  }
}

}  // namespace tidewell_vsthost::helper::instance
