// Gain automation in the example: within a block the gain follows the host's Gain points sample by sample
// (linearly in the normalised value, so linearly in dB), holds the last one to the block's end and starts
// the next block from it; Pan takes its last point for the whole block. Expectations come from the README's
// Gain scale: normalised 0..1 is -60..+12 dB, and the factor of L dB is 10^(L/20).

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "example_fixture.hpp"

namespace example_test {
namespace {

constexpr vst3::int32 kBlock = 480;
constexpr double kZeroDb = 60.0 / 72.0;  // Gain's normalised 0 dB, its default
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double factor_of(double db) { return std::pow(10.0, db / 20.0); }
double normalized_of(double db) { return (db + 60.0) / 72.0; }

// A block's input: every sample sounds (magnitudes 0.09..1, alternating signs), so every sample's gain shows.
std::vector<float> signal(vst3::int32 n) {
  std::vector<float> samples(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float magnitude = static_cast<float>((i * 37) % 101 + 10) / 111.0f;
    samples[i] = i % 2 == 0 ? magnitude : -magnitude;
  }
  return samples;
}

// The host's input changes: one queue per id in first-seen order, the points in the order given.
vst3::Ref<com::Changes> changes_of(const std::vector<Point>& points) {
  auto changes = vst3::make<com::Changes>();
  for (const Point& p : points) {
    vst3::int32 index = 0;
    vst3::IParamValueQueue* queue = changes->addParameterData(&p.id, &index);
    EXPECT_NE(queue, nullptr);
    if (queue != nullptr) queue->addPoint(p.offset, p.value, &index);
  }
  return changes;
}

// Whether each output sample is its input sample times the factor `expected(i)`, up to float rounding.
template <class Expected>
::testing::AssertionResult gained(const std::vector<float>& output, const std::vector<float>& input,
                                  Expected expected) {
  if (output.size() != input.size()) return ::testing::AssertionFailure() << "output size " << output.size();
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double want = static_cast<double>(input[i]) * expected(static_cast<vst3::int32>(i));
    if (std::fabs(output[i] - want) > 1e-6 * std::fabs(want)) {
      return ::testing::AssertionFailure() << "sample " << i << " is " << output[i] << ", expected " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

struct Variant {
  const char* cid;
  int channels;
};
constexpr Variant kVariants[] = {{kStereoCid, 2}, {kMonoCid, 1}};

class ExampleAutomation : public ExampleTest {};

TEST_F(ExampleAutomation, ARampFromZeroToMinusSixtyDbIsExactAtEverySample) {
  for (const auto& [cid, channels] : kVariants) {
    SCOPED_TRACE(cid);
    Audio audio(create<vst3::IComponent>(cid), channels);
    ASSERT_TRUE(audio.ok());
    const auto changes = changes_of({{kGain, 0, kZeroDb}, {kGain, kBlock - 1, 0.0}});
    const auto input = signal(kBlock);
    ASSERT_EQ(audio.process(input, changes.get(), nullptr), vst3::kResultOk);
    // Sample i of n stands at -60·i/(n-1) dB.
    const auto expected = [](vst3::int32 i) { return factor_of(-60.0 * i / (kBlock - 1)); };
    for (int c = 0; c < channels; ++c) EXPECT_TRUE(gained(audio.output(c), input, expected)) << "channel " << c;
  }
}

// The level (dB) a block is expected at: linear between knots, held after the last; of two knots at one sample
// the later holds from there.
struct Knot {
  vst3::int32 sample;
  double db;
};

double level_at(const std::vector<Knot>& knots, vst3::int32 sample) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < knots.size(); ++k) {
    if (knots[k].sample <= sample) at = k;
  }
  if (at + 1 == knots.size()) return knots[at].db;
  const Knot& a = knots[at];
  const Knot& b = knots[at + 1];
  return a.db + (b.db - a.db) * (sample - a.sample) / (b.sample - a.sample);
}

struct Block {
  std::vector<Point> points;  // none: the block comes without changes
  bool empty_gain_queue = false;  // a Gain queue with no points
  std::vector<Knot> level;        // starts at sample 0
  double left = 1.0;              // stereo balance factors, applied to the whole block
  double right = 1.0;
};

struct Case {
  std::string name;
  Variant variant;
  std::vector<Block> blocks;
};

TEST_F(ExampleAutomation, GainPointsAcrossBlocks) {
  const Case cases[] = {
      {"a mid-block point ramps from the last block's value and holds; the next block starts there",
       kVariants[0],
       {{{{kGain, 0, 0.5}}, false, {{0, -24.0}}},
        {{{kGain, 240, 0.25}}, false, {{0, -24.0}, {240, -42.0}}},
        {{}, false, {{0, -42.0}}},
        {{{kGain, 100, 0.75}}, false, {{0, -42.0}, {100, -6.0}}}}},
      {"points in two blocks, then an empty queue",
       kVariants[0],
       {{{{kGain, 100, 0.5}, {kGain, 300, 0.75}}, false, {{0, 0.0}, {100, -24.0}, {300, -6.0}}},
        {{{kGain, 0, 0.25}, {kGain, kBlock - 1, 1.0}}, false, {{0, -42.0}, {kBlock - 1, 12.0}}},
        {{}, true, {{0, 12.0}}}}},
      {"of points sharing an offset the later holds from that sample",
       kVariants[0],
       {{{{kGain, 200, 0.5}, {kGain, 200, 0.25}}, false, {{0, 0.0}, {200, -24.0}, {200, -42.0}}},
        {{}, false, {{0, -42.0}}}}},
      {"NaN points are skipped and values beyond 0..1 are held to the range",
       kVariants[0],
       {{{{kGain, 100, kNaN}, {kGain, 200, 1.5}}, false, {{0, 0.0}, {200, 12.0}}},
        {{{kGain, 50, -0.5}, {kGain, 60, kNaN}}, false, {{0, 12.0}, {50, -60.0}}}}},
      {"offsets outside the block are taken at its last or first sample",
       kVariants[0],
       {{{{kGain, 1000, 0.5}}, false, {{0, 0.0}, {kBlock - 1, -24.0}}},
        {{{kGain, -5, 0.25}}, false, {{0, -42.0}}}}},
      {"Pan's last point holds for the whole block while Gain ramps",
       kVariants[0],
       {{{{kPan, 400, 1.0}, {kGain, 240, 0.5}}, false, {{0, 0.0}, {240, -24.0}}, 0.0, 1.0}}},
      {"mono ignores Pan and Peak points and ramps its Gain",
       kVariants[1],
       {{{{kPan, 0, 0.0}, {kPeak, 10, 0.9}, {kGain, 240, 0.5}}, false, {{0, 0.0}, {240, -24.0}}}}},
  };
  // Either controller reads either effect's state; the stereo one reads back the gain that was saved.
  const auto controller = create<vst3::IEditController>(kStereoControllerCid);
  ASSERT_TRUE(controller);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Audio audio(create<vst3::IComponent>(test.variant.cid), test.variant.channels);
    ASSERT_TRUE(audio.ok());
    const auto input = signal(kBlock);
    for (std::size_t b = 0; b < test.blocks.size(); ++b) {
      SCOPED_TRACE("block " + std::to_string(b));
      const Block& block = test.blocks[b];
      auto changes = changes_of(block.points);
      if (block.empty_gain_queue) {
        vst3::int32 index = 0;
        ASSERT_NE(changes->addParameterData(&kGain, &index), nullptr);
      }
      const bool any = !block.points.empty() || block.empty_gain_queue;
      ASSERT_EQ(audio.process(input, any ? changes.get() : nullptr, nullptr), vst3::kResultOk);
      const double sides[2] = {block.left, block.right};
      for (int c = 0; c < test.variant.channels; ++c) {
        const double side = test.variant.channels == 2 ? sides[c] : 1.0;
        const auto expected = [&](vst3::int32 i) { return side * factor_of(level_at(block.level, i)); };
        EXPECT_TRUE(gained(audio.output(static_cast<std::size_t>(c)), input, expected)) << "channel " << c;
      }
    }
    // The value the last block ended on is the one saved.
    const auto saved = audio.state();
    auto stream = vst3::make<com::Stream>(saved);
    ASSERT_EQ(controller->setComponentState(stream.get()), vst3::kResultOk);
    const double last_db = test.blocks.back().level.back().db;
    EXPECT_NEAR(controller->getParamNormalized(kGain), normalized_of(last_db), 1e-12);
  }
}

TEST_F(ExampleAutomation, ThePeakIsTakenAfterThePerSampleGain) {
  // Gain rises from -60 to +12 dB across the block; the loudest input sample sits mid-way, where the gain
  // is about -24 dB. Quiet samples elsewhere, even at +12 dB, stay below it.
  std::vector<float> input(kBlock, 0.01f);
  constexpr vst3::int32 kLoud = 240;
  input[kLoud] = -0.9f;
  const double loud_out = 0.9 * factor_of(-60.0 + 72.0 * kLoud / (kBlock - 1));
  ASSERT_GT(loud_out, 0.01 * factor_of(12.0));
  for (const auto& [cid, channels] : kVariants) {
    SCOPED_TRACE(cid);
    Audio audio(create<vst3::IComponent>(cid), channels);
    ASSERT_TRUE(audio.ok());
    const auto changes = changes_of({{kGain, 0, 0.0}, {kGain, kBlock - 1, 1.0}});
    auto out = vst3::make<com::Changes>();
    ASSERT_EQ(audio.process(input, changes.get(), out.get()), vst3::kResultOk);
    const auto points = points_of(*out.get());
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].id, kPeak);
    EXPECT_EQ(points[0].offset, kBlock - 1);
    EXPECT_NEAR(points[0].value, peak_reading(loud_out), 1e-6);
  }
}

}  // namespace
}  // namespace example_test
