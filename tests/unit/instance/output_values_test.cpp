// The output values kept for the controller: the latest per id, delivered once each, nothing after
// close, beyond the room nothing new, and a serving thread storing while the main thread delivers.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/common/plain.hpp"
#include "fixtures/common/plugin_object.hpp"
#include "helper/instance/output_values.hpp"

namespace {

using tidewell_vsthost::helper::instance::OutputValues;
using Delivered = std::vector<std::pair<vst3::ParamID, vst3::ParamValue>>;

// Controller: takes setParamNormalized and keeps what it was given, in order.
class Controller final : public fixture::PluginObject<Controller, fixture::Plain<vst3::IEditController>> {
 public:
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override {
    given.emplace_back(id, value);
    return vst3::kResultOk;
  }
  Delivered given;
};

TEST(OutputValues, EachDeliveryBringsTheLatestValueOfEachIdStoredSinceTheLastOne) {
  Controller controller;
  OutputValues values(&controller, 8);
  values.deliver();
  EXPECT_EQ(controller.given, Delivered{});  // nothing stored yet

  values.put(20, 0.1);
  values.put(21, 0.5);
  values.put(20, 0.3);
  values.deliver();
  EXPECT_EQ(controller.given, (Delivered{{20, 0.3}, {21, 0.5}}));

  controller.given.clear();
  values.deliver();
  EXPECT_EQ(controller.given, Delivered{});  // each value once

  values.put(21, 0.0);
  values.deliver();
  EXPECT_EQ(controller.given, (Delivered{{21, 0.0}}));

  controller.given.clear();
  values.put(20, 1.0);
  values.close();
  values.deliver();
  EXPECT_EQ(controller.given, Delivered{});  // the controller is off limits once closed
}

TEST(OutputValues, OnceTheRoomIsTakenNewIdsAreNotKeptButKnownOnesStillAre) {
  Controller controller;
  OutputValues values(&controller, 2);
  values.put(1, 0.1);
  values.put(2, 0.2);
  values.put(3, 0.3);
  values.put(1, 0.4);
  values.deliver();
  EXPECT_EQ(controller.given, (Delivered{{1, 0.4}, {2, 0.2}}));
}

TEST(OutputValues, ValuesStoredWhileTheMainThreadDeliversAllArriveAndTheLastOnesLast) {
  Controller controller;
  OutputValues values(&controller, 64);
  constexpr int ROUNDS = 20000;
  std::atomic<bool> stored = false;
  std::thread serving([&] {
    for (int i = 1; i <= ROUNDS; ++i) {
      for (vst3::ParamID id = 0; id < 40; ++id) values.put(id, i / double{ROUNDS});
    }
    stored = true;
  });
  while (!stored) values.deliver();
  serving.join();
  values.deliver();
  std::map<vst3::ParamID, vst3::ParamValue> last;
  for (const auto& [id, value] : controller.given) {
    EXPECT_GE(value, last[id]) << "id " << id << ": an older value after a newer one";
    last[id] = value;
  }
  ASSERT_EQ(last.size(), 40u);
  for (const auto& [id, value] : last) EXPECT_EQ(value, 1.0) << "id " << id;
}

}  // namespace
