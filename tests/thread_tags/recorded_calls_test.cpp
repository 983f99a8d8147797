// The last test of a run: every call the fixture plug-ins received from the helper during the run came
// on a thread that its slot's tag in src/vst3 allows. The test first runs the helper once itself (a scan,
// then blocks and state on a separate controller), so the record is never empty and is known to work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/client.hpp"
#include "e2e/support/fixture_bundle.hpp"
#include "support/thread_tags.hpp"
#include "test_paths.hpp"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
using fixture::RecordedCall;

const std::string HELPER = std::filesystem::path(test_paths::helper).filename().string();

std::vector<RecordedCall> recorded_calls() {
  std::vector<RecordedCall> calls;
  std::ifstream in(test_paths::thread_calls);
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const auto call = RecordedCall::parse(line);
    EXPECT_TRUE(call) << test_paths::thread_calls << ":" << number << " is not a recorded call: " << line;
    if (call) calls.push_back(*call);
  }
  return calls;
}

// One scan and one served run of the effect fixture, each answered as it should be.
void run_helper_once() {
  TempDir dir;
  const std::string bundle = make_effect_bundle(dir);
  const Exit scanned = run_process(test_paths::helper, {HELPER, "scan", bundle}, 30s);
  EXPECT_EQ(scanned.status, 0) << scanned.err;

  HelperClient client = HelperClient::start(bundle, cid_of_class("Separate"));
  const auto ready = client.read_frame();
  ASSERT_TRUE(ready && ready->tag == tag::READY);
  const auto block = client.request(tag::BLOCK, block_payload(1, {0.5f, 0.25f}, {0.125f, 0.0f}));
  EXPECT_TRUE(block && block->tag == tag::BLOCK);
  const auto state = client.request(tag::STATE);
  ASSERT_TRUE(state && state->tag == tag::STATE);
  const auto restored = client.request(tag::SET_STATE, state->payload);
  EXPECT_TRUE(restored && restored->tag == tag::DONE);
  const Exit ended = client.finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
}

TEST(ThreadTags, EveryCallTheFixturesReceivedCameOnAThreadItsTagAllows) {
  const ThreadTags tags = read_thread_tags(headers_in(test_paths::vst3_headers));
  ASSERT_THAT(tags.faults, ::testing::IsEmpty()) << "the tags of " << test_paths::vst3_headers << " do not read";

  const std::size_t before = check_calls(tags, recorded_calls(), HELPER).checked;
  run_helper_once();
  const std::vector<RecordedCall> calls = recorded_calls();
  const CallCheck check = check_calls(tags, calls, HELPER);
  ASSERT_GT(check.checked, before) << "the fixtures recorded none of this test's own calls in "
                                   << test_paths::thread_calls;

  for (const std::string& contradiction : check.contradictions) ADD_FAILURE() << contradiction;

  // For the reader of the test's output: what the run left unexercised.
  std::set<const SlotTag*> seen;
  for (const RecordedCall& call : calls) {
    if (call.program == HELPER) seen.insert(tags.find(call.interface, call.slot));
  }
  std::cout << check.checked << " recorded calls of " << HELPER << " checked (" << check.ignored
            << " of other programs left aside). Slots tagged for calls of ours that none of them reached"
            << " (calls into the helper's own objects are never recorded):";
  for (const auto& [name, interface] : tags.interfaces) {
    for (const auto& [slot, tag] : interface.slots) {
      if (!tag.ours.empty() && !seen.contains(&tag)) std::cout << " " << name << "::" << slot;
    }
  }
  std::cout << "\n";
}

}  // namespace
