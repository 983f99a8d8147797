// The mono effect: one channel in and one out, the only arrangement it takes, gain without a balance,
// a controller without Pan, and the same 20-byte state as the stereo effect.

#include <cmath>
#include <string>

#include "example_fixture.hpp"

namespace example_test {
namespace {

// Drives the mono effect through its component, processor and controller interfaces, with the
// stereo effect beside it for contrast. Tests that only question a component make it with create,
// which initialises it, and end with terminate; those that run sound use Audio, which sets up and
// shuts down the processor itself. The last test carries a saved state from a stereo processor
// into a mono one, so both must agree on its bytes.
struct Bus {
  vst3::int32 channels;
  std::string name;
  friend bool operator==(const Bus&, const Bus&) = default;
};

// Reads bus 0 of the given direction. A failed call is recorded but does not stop the helper,
// which then returns the zeroed info as 0 channels and an empty name. The name is UTF-16 in an
// array of 128 units; narrowing each unit to char keeps ASCII names intact, and the bound ends the
// loop even without a terminator.
Bus bus_of(vst3::IComponent& component, vst3::BusDirection dir) {
  vst3::BusInfo info{};
  EXPECT_EQ(component.getBusInfo(vst3::kAudio, dir, 0, &info), vst3::kResultOk);
  std::string name;
  for (int i = 0; i < 128 && info.name[i] != u'\0'; ++i) name.push_back(static_cast<char>(info.name[i]));
  return {info.channelCount, name};
}

// The lists are taken by value because setBusArrangements wants pointers to mutable data. Their
// sizes become the bus counts, so an empty list asks for no bus at all.
vst3::tresult arrange(vst3::IAudioProcessor& processor, std::vector<vst3::SpeakerArrangement> ins,
                      std::vector<vst3::SpeakerArrangement> outs) {
  return processor.setBusArrangements(ins.data(), static_cast<vst3::int32>(ins.size()), outs.data(),
                                      static_cast<vst3::int32>(outs.size()));
}

class ExampleMono : public ExampleTest {};

TEST_F(ExampleMono, HasOneMonoBusEachWay) {
  const auto component = create<vst3::IComponent>(kMonoCid);
  ASSERT_TRUE(component);
  EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kInput), 1);
  EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kOutput), 1);
  EXPECT_EQ(bus_of(*component.get(), vst3::kInput), (Bus{1, "Mono In"}));
  EXPECT_EQ(bus_of(*component.get(), vst3::kOutput), (Bus{1, "Mono Out"}));

  const auto processor = component.query<vst3::IAudioProcessor>();
  ASSERT_TRUE(processor);
  for (const vst3::BusDirection dir : {vst3::kInput, vst3::kOutput}) {
    // Starting from kEmpty means a call that reports success without writing anything still fails
    // the comparison.
    vst3::SpeakerArrangement arrangement = vst3::kEmpty;
    ASSERT_EQ(processor->getBusArrangement(dir, 0, &arrangement), vst3::kResultOk);
    EXPECT_EQ(arrangement, vst3::kMono) << dir;
  }
  component->terminate();
}

TEST_F(ExampleMono, TakesMonoInAndOutAndNothingElse) {
  const auto component = create<vst3::IComponent>(kMonoCid);
  ASSERT_TRUE(component);
  const auto processor = component.query<vst3::IAudioProcessor>();
  ASSERT_TRUE(processor);
  const vst3::SpeakerArrangement mono = vst3::kMono;
  const vst3::SpeakerArrangement stereo = vst3::kStereo;
  EXPECT_EQ(arrange(*processor.get(), {mono}, {mono}), vst3::kResultTrue);
  // The refusals cover a matching pair of the wrong width, a mismatch on either side, one input
  // bus too many and none.
  EXPECT_EQ(arrange(*processor.get(), {stereo}, {stereo}), vst3::kResultFalse);
  EXPECT_EQ(arrange(*processor.get(), {mono}, {stereo}), vst3::kResultFalse);
  EXPECT_EQ(arrange(*processor.get(), {stereo}, {mono}), vst3::kResultFalse);
  EXPECT_EQ(arrange(*processor.get(), {mono, mono}, {mono}), vst3::kResultFalse);
  EXPECT_EQ(arrange(*processor.get(), {}, {mono}), vst3::kResultFalse);
  // The arrangement stays what it was.
  vst3::SpeakerArrangement arrangement = vst3::kEmpty;
  ASSERT_EQ(processor->getBusArrangement(vst3::kOutput, 0, &arrangement), vst3::kResultOk);
  EXPECT_EQ(arrangement, vst3::kMono);
  component->terminate();

  // And the stereo effect still takes stereo only.
  const auto stereo_component = create<vst3::IComponent>(kStereoCid);
  ASSERT_TRUE(stereo_component);
  const auto stereo_processor = stereo_component.query<vst3::IAudioProcessor>();
  EXPECT_EQ(arrange(*stereo_processor.get(), {mono}, {mono}), vst3::kResultFalse);
  EXPECT_EQ(arrange(*stereo_processor.get(), {stereo}, {stereo}), vst3::kResultTrue);
  stereo_component->terminate();
}

TEST_F(ExampleMono, AppliesTheGainIgnoresAPanAndReportsThePeak) {
  Audio audio(create<vst3::IComponent>(kMonoCid), 1);
  ASSERT_TRUE(audio.ok());
  // Gain at -24 dB; a pan hard left, which a stereo effect would apply, is no parameter here.
  const com::Edit edits[] = {{kGain, 0.5}, {kPan, 0.0}};
  const auto changes = com::Changes::of(edits);
  auto out = vst3::make<com::Changes>();
  // The loudest sample is 1.0, so the output peak equals the gain factor: 0.5 stands at -60 + 72 *
  // 0.5 = -24 dB, a factor of about 0.063, which the meter reads as 1 - 24/60 = 0.6.
  const std::vector<float> input{1.0f, -0.5f, 0.25f, 0.0f};
  ASSERT_EQ(audio.process(input, changes.get(), out.get()), vst3::kResultOk);
  const double factor = std::pow(10.0, -24.0 / 20.0);
  ASSERT_EQ(audio.output(0).size(), input.size());
  for (std::size_t i = 0; i < input.size(); ++i) EXPECT_NEAR(audio.output(0)[i], input[i] * factor, 1e-6) << i;

  const auto points = points_of(*out.get());
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].id, kPeak);
  // The block has four samples, so the peak is reported at offset 3, its last.
  EXPECT_EQ(points[0].offset, 3);
  EXPECT_NEAR(points[0].value, peak_reading(factor), 1e-6);
}

TEST_F(ExampleMono, ItsControllerListsGainAndPeakOnly) {
  const auto controller = create<vst3::IEditController>(kMonoControllerCid);
  ASSERT_TRUE(controller);
  ASSERT_EQ(controller->getParameterCount(), 2);
  vst3::ParameterInfo gain{};
  vst3::ParameterInfo peak{};
  ASSERT_EQ(controller->getParameterInfo(0, &gain), vst3::kResultOk);
  ASSERT_EQ(controller->getParameterInfo(1, &peak), vst3::kResultOk);
  // Index and id part ways here: index 1 holds id 2, because Pan's id 1 is absent.
  EXPECT_EQ(gain.id, kGain);
  EXPECT_EQ(gain.flags, vst3::kCanAutomate);
  EXPECT_EQ(peak.id, kPeak);
  EXPECT_EQ(peak.flags, vst3::kIsReadOnly);
  vst3::ParameterInfo beyond{};
  EXPECT_EQ(controller->getParameterInfo(2, &beyond), vst3::kInvalidArgument);

  // The value 1 is a valid index but no valid id, so a controller that mixed up the two would
  // accept this call.
  EXPECT_EQ(controller->setParamNormalized(kPan, 0.25), vst3::kInvalidArgument);
  vst3::String128 text{};
  EXPECT_EQ(controller->getParamStringByValue(kPan, 0.25, text), vst3::kInvalidArgument);
  // Read-only bars the user from editing, not the host from passing on meter values, so the
  // controller must take and return this one.
  EXPECT_EQ(controller->setParamNormalized(kPeak, 0.5), vst3::kResultOk);
  EXPECT_EQ(controller->getParamNormalized(kPeak), 0.5);
}

TEST_F(ExampleMono, SavesTheSameStateAsTheStereoEffectAndKeepsItsPanAsLoaded) {
  Audio mono(create<vst3::IComponent>(kMonoCid), 1);
  ASSERT_TRUE(mono.ok());
  Audio stereo(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(stereo.ok());
  EXPECT_EQ(mono.state(), stereo.state());

  // A stereo state with the pan hard right and -24 dB goes into the mono effect: the gain applies,
  // the pan does not, and the state comes back unchanged.
  const com::Edit edits[] = {{kGain, 0.5}, {kPan, 1.0}};
  const auto changes = com::Changes::of(edits);
  // The single silent sample is only a vehicle: the edits reach the processor with a block, and
  // the state is read after it.
  ASSERT_EQ(stereo.process({0.0f}, changes.get(), nullptr), vst3::kResultOk);
  const auto saved = stereo.state();
  ASSERT_EQ(saved.size(), 20u);
  auto stream = vst3::make<com::Stream>(saved);
  ASSERT_EQ(mono.component().setState(stream.get()), vst3::kResultOk);
  // Equal bytes show that the mono effect carries the pan along although it never applies it.
  EXPECT_EQ(mono.state(), saved);
  // No changes come with this block, so the gain can only stem from the loaded state. An input of
  // 1.0 makes the output the factor itself.
  ASSERT_EQ(mono.process({1.0f}, nullptr, nullptr), vst3::kResultOk);
  EXPECT_NEAR(mono.output(0)[0], std::pow(10.0, -24.0 / 20.0), 1e-6);
}

}  // namespace
}  // namespace example_test
