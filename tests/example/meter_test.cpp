// The example's Peak meter on the processor's side: what it reports through the host's output changes
// after each block, how the reading falls back, and that the meter is no input and no part of the state.

#include <algorithm>
#include <cmath>

#include "example_fixture.hpp"

namespace example_test {
namespace {

// A block of `n` samples whose loudest magnitude is `peak` (at one sample near the middle).
std::vector<float> block_with_peak(std::size_t n, float peak) {
  std::vector<float> samples(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) samples[i] = 0.1f * peak * static_cast<float>(static_cast<int>(i % 7) - 3) / 3.0f;
  samples[n / 2] = -peak;
  return samples;
}

// One block through `audio` with fresh, empty output changes: the points the processor wrote there.
std::vector<Point> run(Audio& audio, const std::vector<float>& input, vst3::IParameterChanges* in_changes = nullptr) {
  auto out = vst3::make<com::Changes>();
  EXPECT_EQ(audio.process(input, in_changes, out.get()), vst3::kResultOk);
  return points_of(*out.get());
}

// Checks that a block reported exactly one point, the Peak at `offset`, reading `value`.
void expect_one_peak(const std::vector<Point>& points, vst3::int32 offset, double value) {
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].id, kPeak);
  EXPECT_EQ(points[0].offset, offset);
  EXPECT_NEAR(points[0].value, value, 1e-9);
}

// The reading after `seconds` of falling from `from`, at the README's 20 dB per second on a 60 dB scale.
double fallen(double from, double seconds) { return std::max(0.0, from - 20.0 / 60.0 * seconds); }

class ExampleMeter : public ExampleTest {};

TEST_F(ExampleMeter, EachBlockReportsItsOutputPeakOnceAtItsLastSample) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  // At the default 0 dB and centre the output is the input: a peak of 0.5 is -6.02 dBFS.
  expect_one_peak(run(audio, block_with_peak(256, 0.5f)), 255, peak_reading(0.5));
  EXPECT_NEAR(peak_reading(0.5), 0.8997, 1e-4);
  // Louder than full scale reads the top of the scale.
  expect_one_peak(run(audio, block_with_peak(64, 2.0f)), 63, 1.0);
}

TEST_F(ExampleMeter, ThePeakIsTakenAfterTheGainOverAllChannels) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  // Gain at -24 dB (0.5 of -60..+12) and the balance hard right: the left channel drops out.
  const com::Edit edits[] = {{kGain, 0.5}, {kPan, 1.0}};
  const auto changes = com::Changes::of(edits);
  const auto points = run(audio, block_with_peak(480, 1.0f), changes.get());
  ASSERT_EQ(points.size(), 1u);
  const double right_peak = std::pow(10.0, -24.0 / 20.0);
  EXPECT_NEAR(points[0].value, peak_reading(right_peak), 1e-6);  // -24 dBFS: 0.6
  EXPECT_NEAR(points[0].value, 0.6, 1e-6);
  EXPECT_EQ(audio.output(0)[240], 0.0f);
  EXPECT_NEAR(std::fabs(audio.output(1)[240]), right_peak, 1e-6);
}

TEST_F(ExampleMeter, TheReadingFallsTwentyDbPerSecondOfSoundAndRisesAtOnce) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  ASSERT_EQ(run(audio, block_with_peak(480, 1.0f)).at(0).value, 1.0);

  // 0.1 s of silence: down by 2 dB; a quieter block than the falling reading leaves it falling.
  const std::vector<float> silence(4800, 0.0f);
  EXPECT_NEAR(run(audio, silence).at(0).value, fallen(1.0, 0.1), 1e-9);
  EXPECT_NEAR(run(audio, block_with_peak(4800, 0.5f)).at(0).value, fallen(1.0, 0.2), 1e-9);
  // A louder one than the reading sets it at once.
  EXPECT_NEAR(run(audio, block_with_peak(480, 0.99f)).at(0).value, peak_reading(0.99), 1e-6);

  // Three seconds of silence take any reading down to the bottom, and it stays there.
  double last = 1.0;
  for (int i = 0; i < 30; ++i) last = run(audio, silence).at(0).value;
  EXPECT_EQ(last, 0.0);
  EXPECT_EQ(run(audio, silence).at(0).value, 0.0);
}

TEST_F(ExampleMeter, AFreshStartBeginsAtSilence) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  ASSERT_EQ(run(audio, block_with_peak(480, 1.0f)).at(0).value, 1.0);
  ASSERT_EQ(audio.processor().setProcessing(0), vst3::kResultOk);
  ASSERT_EQ(audio.component().setActive(0), vst3::kResultOk);
  ASSERT_EQ(audio.component().setActive(1), vst3::kResultOk);
  ASSERT_EQ(audio.processor().setProcessing(1), vst3::kResultOk);
  EXPECT_EQ(run(audio, std::vector<float>(480, 0.0f)).at(0).value, 0.0);
}

TEST_F(ExampleMeter, WithoutOutputChangesTheBlockIsProcessedAllTheSame) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  const auto input = block_with_peak(128, 0.5f);
  ASSERT_EQ(audio.process(input, nullptr, nullptr), vst3::kResultOk);
  EXPECT_EQ(audio.output(0), input);
  EXPECT_EQ(audio.output(1), input);
}

TEST_F(ExampleMeter, AnEmptyBlockReportsNothing) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  EXPECT_TRUE(run(audio, {}).empty());
}

TEST_F(ExampleMeter, APeakValueFromTheHostChangesNothingAndThePeakIsNotSaved) {
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  const std::vector<std::uint8_t> fresh = audio.state();
  ASSERT_EQ(fresh.size(), 20u);

  const com::Edit edits[] = {{kPeak, 0.25}};
  const auto changes = com::Changes::of(edits);
  const auto input = block_with_peak(480, 0.5f);
  const auto points = run(audio, input, changes.get());
  EXPECT_EQ(audio.output(0), input);
  expect_one_peak(points, 479, peak_reading(0.5));
  // After loud blocks the state is still the fresh one: gain and pan only.
  EXPECT_EQ(audio.state(), fresh);
}

}  // namespace
}  // namespace example_test
