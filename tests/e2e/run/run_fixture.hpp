#pragma once
// Shared pieces of the run end-to-end tests: a helper hosting one fixture class, with the fixture's
// call log, and the checks every served run ends with.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/support/client.hpp"
#include "e2e/support/fixture_bundle.hpp"

namespace run_test {

using namespace test_support;
using namespace std::chrono_literals;

// Hosted: a bundle of the effect fixture, its call log, and a helper hosting one of its classes.
// Owns all three; the helper is killed and reaped if a test leaves it running.
class Hosted {
 public:
  explicit Hosted(std::string_view class_name, std::uint32_t max_block = 512, std::vector<std::string> env = {})
      : bundle_(make_effect_bundle(dir_)),
        client_(start(bundle_, cid_of_class(class_name), max_block, std::move(env), log_)) {}

  HelperClient& client() { return client_; }
  const CallLogFile& log() const { return log_; }
  const std::string& bundle() const { return bundle_; }

  // The ready frame, checked to be one.
  Frame ready() {
    auto frame = client_.read_frame();
    EXPECT_TRUE(frame && frame->tag == tag::READY) << (frame ? frame->payload : "no frame");
    return frame.value_or(Frame{});
  }

  // A block request with the given samples, answered by a block reply with the same cookie.
  DecodedBlock block(const std::vector<float>& left, const std::vector<float>& right, std::uint32_t cookie = 77) {
    auto frame = client_.request(tag::BLOCK, block_payload(cookie, left, right));
    EXPECT_TRUE(frame && frame->tag == tag::BLOCK) << (frame ? frame->payload : "no frame");
    auto decoded = decode_block(frame ? frame->payload : "");
    EXPECT_TRUE(decoded && decoded->cookie == cookie);
    return decoded.value_or(DecodedBlock{});
  }

  // Ends the run by closing the helper's input: nothing more is written, status 0, and the helper
  // said nothing on standard error.
  void expect_clean_end() {
    const Exit exit = client_.finish(10s);
    EXPECT_FALSE(exit.timed_out);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.out, "") << "frames nobody asked for";
    EXPECT_EQ(exit.err, "");
  }

 private:
  static HelperClient start(const std::string& bundle, const std::string& cid, std::uint32_t max_block,
                            std::vector<std::string> env, const CallLogFile& log) {
    SpawnOptions options;
    options.env = std::move(env);
    options.env.push_back(log.env_entry());
    return HelperClient::start(bundle, cid, 48000, max_block, options);
  }

  TempDir dir_;
  CallLogFile log_;
  std::string bundle_;
  HelperClient client_;
};

inline Frame error_frame(std::string_view text) { return Frame{tag::ERROR, std::string(text)}; }
inline Frame done_frame() { return Frame{tag::DONE, ""}; }
inline Frame notice_frame() { return Frame{tag::CHANGE_NOTICE, ""}; }

}  // namespace run_test
