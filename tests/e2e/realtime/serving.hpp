#pragma once
// A helper that has started and answered one block: by then its serving thread has settled its
// priority. For the tests that look at that priority.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "e2e/realtime/threads.hpp"
#include "e2e/support/client.hpp"

namespace realtime_test {

// Waits for the ready frame, has one block answered, and gives the serving thread as the kernel
// schedules it, after checking that every other thread of the helper is ordinary. A failure of the
// test, and nothing, when the helper does not get that far.
inline std::optional<ThreadScheduling> serving_thread_after_one_block(test_support::HelperClient& helper) {
  using namespace std::chrono_literals;
  const auto ready = helper.read_frame(30s);
  if (!ready || ready->tag != test_support::tag::READY) {
    ADD_FAILURE() << "no ready frame: " << (ready ? ready->payload : "the output ended");
    return std::nullopt;
  }
  const std::vector<float> samples(128, 0.25f);
  const auto reply = helper.request(test_support::tag::BLOCK, test_support::block_payload(7, samples, samples), 30s);
  if (!reply || reply->tag != test_support::tag::BLOCK) {
    ADD_FAILURE() << "the block was not answered";
    return std::nullopt;
  }
  const auto serving = thread_named(helper.pid(), "tidewell-vst-serve");
  if (!serving) {
    ADD_FAILURE() << "no serving thread";
    return std::nullopt;
  }
  for (const ThreadScheduling& thread : threads_of(helper.pid())) {
    if (thread.tid != serving->tid) {
      EXPECT_EQ(thread.policy, ORDINARY) << thread.name;
    }
  }
  return serving;
}

}  // namespace realtime_test
