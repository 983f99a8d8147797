// The example's parameter list as its controller gives it to a host, and how the controller takes the
// Peak reading the host passes on: shown, never saved, never overwritten by a loaded state.

#include <cmath>
#include <string>

#include "example_fixture.hpp"

namespace example_test {
namespace {

// Checks a stereo controller purely through its host-facing interface, comparing whole parameter
// lists, display texts and normalized values. Small helpers turn the interface's fixed UTF-16
// buffers into std::string and back, and gather the list into comparable values. Each test creates
// its own controller, so no value set in one reaches another. Within the last test order matters:
// the reading set first is what the later state steps must leave in place.
std::string text_of(const vst3::char16* text) {
  std::string out;
  // Stops at the terminator or after 128 units, so a full buffer without one is not overrun. The
  // cast keeps ASCII only.
  for (int i = 0; i < 128 && text[i] != u'\0'; ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

// Copies at most 127 units, which leaves room for the terminator even when the text is cut.
void put_text(const std::string& text, vst3::String128& out) {
  std::size_t i = 0;
  for (; i < text.size() && i < 127; ++i) out[i] = static_cast<vst3::char16>(text[i]);
  out[i] = u'\0';
}

struct Listed {
  vst3::ParamID id;
  std::string title;
  std::string units;
  double default_value;
  vst3::int32 flags;
  friend bool operator==(const Listed&, const Listed&) = default;
};

// A failed query is recorded without ending the loop, so its zeroed entry stays in the list and
// the comparison shows which index went wrong.
std::vector<Listed> listed(vst3::IEditController& controller) {
  std::vector<Listed> out;
  for (vst3::int32 i = 0; i < controller.getParameterCount(); ++i) {
    vst3::ParameterInfo info{};
    EXPECT_EQ(controller.getParameterInfo(i, &info), vst3::kResultOk) << i;
    out.push_back({info.id, text_of(info.title), text_of(info.units), info.defaultNormalizedValue, info.flags});
  }
  return out;
}

std::string value_text(vst3::IEditController& controller, vst3::ParamID id, double value) {
  vst3::String128 text{};
  EXPECT_EQ(controller.getParamStringByValue(id, value, text), vst3::kResultOk);
  return text_of(text);
}

class ExampleParams : public ExampleTest {};

TEST_F(ExampleParams, TheStereoControllerListsGainPanAndAReadOnlyPeak) {
  const auto controller = create<vst3::IEditController>(kStereoControllerCid);
  ASSERT_TRUE(controller);
  // 0 dB lies 60 dB up a gain scale 72 dB long, about 0.833 normalized.
  const double zero_db = 60.0 / 72.0;
  EXPECT_EQ(listed(*controller.get()), (std::vector<Listed>{
                                           {kGain, "Gain", "dB", zero_db, vst3::kCanAutomate},
                                           {kPan, "Pan", "", 0.5, vst3::kCanAutomate},
                                           {kPeak, "Peak", "dB", 0.0, vst3::kIsReadOnly},
                                       }));
  vst3::ParameterInfo beyond{};
  // With three parameters the valid indices are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(controller->getParameterInfo(3, &beyond), vst3::kInvalidArgument);
  EXPECT_EQ(controller->getParameterInfo(-1, &beyond), vst3::kInvalidArgument);
}

TEST_F(ExampleParams, PeakTextsAreDecibelsOfFullScale) {
  const auto controller = create<vst3::IEditController>(kStereoControllerCid);
  ASSERT_TRUE(controller);
  // The scale is linear in decibels, 60 * value - 60: 0.9 gives 54 - 60 = -6. The bottom end reads
  // as "below" instead of as a number.
  EXPECT_EQ(value_text(*controller.get(), kPeak, 1.0), "0.0 dB");
  EXPECT_EQ(value_text(*controller.get(), kPeak, 0.9), "-6.0 dB");
  EXPECT_EQ(value_text(*controller.get(), kPeak, 0.5), "-30.0 dB");
  EXPECT_EQ(value_text(*controller.get(), kPeak, 0.0), "<-60 dB");
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(kPeak, 0.75), -15.0);
  EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(kPeak, -15.0), 0.75);
  vst3::String128 text{};
  put_text("-12 dB", text);
  // Starts outside 0 to 1, so a call that reports success without writing the value fails below.
  // -12 dB is (60 - 12) / 60 = 0.8.
  double value = -1.0;
  ASSERT_EQ(controller->getParamValueByString(kPeak, text, &value), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.8);
}

TEST_F(ExampleParams, TheHostsPeakReadingIsShownButNotSavedNorReplacedByAState) {
  const auto controller = create<vst3::IEditController>(kStereoControllerCid);
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->getParamNormalized(kPeak), 0.0);
  ASSERT_EQ(controller->setParamNormalized(kPeak, 0.625), vst3::kResultOk);
  EXPECT_EQ(controller->getParamNormalized(kPeak), 0.625);

  // The controller's own state does not carry it.
  auto saved = vst3::make<com::Stream>();
  ASSERT_EQ(controller->getState(saved.get()), vst3::kResultOk);
  // Exactly these four bytes, with nothing after them, although the reading was changed just
  // before.
  EXPECT_EQ(std::vector<std::uint8_t>(saved->data().begin(), saved->data().end()),
            (std::vector<std::uint8_t>{'T', 'W', 'C', '1'}));

  // A component state sets gain and pan, and leaves the reading alone.
  Audio audio(create<vst3::IComponent>(kStereoCid), 2);
  ASSERT_TRUE(audio.ok());
  const auto bytes = audio.state();
  auto component_state = vst3::make<com::Stream>(bytes);
  // Moves gain off its default first; otherwise the check after loading would pass even if the
  // state were ignored.
  ASSERT_EQ(controller->setParamNormalized(kGain, 0.1), vst3::kResultOk);
  ASSERT_EQ(controller->setComponentState(component_state.get()), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(kGain), 60.0 / 72.0);
  EXPECT_EQ(controller->getParamNormalized(kPeak), 0.625);

  // Out of range readings are held to the scale; NaN is refused.
  ASSERT_EQ(controller->setParamNormalized(kPeak, 1.5), vst3::kResultOk);
  EXPECT_EQ(controller->getParamNormalized(kPeak), 1.0);
  EXPECT_EQ(controller->setParamNormalized(kPeak, std::nan("")), vst3::kInvalidArgument);
  // The refused NaN leaves the last accepted value, the clamped 1.0.
  EXPECT_EQ(controller->getParamNormalized(kPeak), 1.0);
}

}  // namespace
}  // namespace example_test
