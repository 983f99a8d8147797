// Run start-up as the parent sees it: the first frame (ready or error), the exit status, an empty
// standard error, the serving thread's name, and plug-ins that print.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "run_fixture.hpp"

namespace {

using namespace run_test;

TEST(RunStartup, ReadyFrameCarriesLatencyAndTheListedName) {
  Hosted hosted("Gain");
  auto frame = hosted.client().read_frame();
  ASSERT_TRUE(frame);
  // Latency 512 and the four-letter name, byte for byte.
  EXPECT_EQ(frame_bytes(frame->tag, frame->payload), std::string("\x06\x08\0\0\0\0\x02\0\0Gain", 13));
  hosted.expect_clean_end();
}

TEST(RunStartup, ClassIdIsMatchedIgnoringCaseAndAnUnlistedOneIsStillMade) {
  TempDir dir;
  const std::string bundle = make_effect_bundle(dir);
  std::string lower = cid_of_class("Single");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const struct {
    std::string cid;
    std::string name;
  } cases[] = {{lower, "Single"}, {cid_of_class("Unlisted"), "VST plugin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cid);
    auto client = HelperClient::start(bundle, c.cid);
    auto frame = client.read_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->tag, tag::READY);
    EXPECT_EQ(frame->payload.substr(4), c.name);
    const Exit exit = client.finish();
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.err, "");
  }
}

TEST(RunStartup, FailureIsOneErrorFrameAndStatusOneWithNothingOnStandardError) {
  TempDir dir;
  const std::string bundle = make_effect_bundle(dir);
  const struct {
    std::string bundle;
    std::string cid;
    std::string error;  // empty: any load text
  } cases[] = {
      {bundle, "not hex at all", "a class id isn't 32 hex digits"},
      {bundle, cid_of_class("Gain") + "0", "a class id isn't 32 hex digits"},
      {bundle, cid_text(fixture::effect::UNKNOWN_CID), "it wouldn't make that effect"},
      {bundle, cid_of_class("Won't Start"), "it wouldn't start"},
      {bundle, cid_of_class("Instrument"), "it doesn't take sound in (an instrument?)"},
      {(dir.path() / "Missing.vst3").string(), cid_of_class("Gain"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cid + " in " + c.bundle);
    auto client = HelperClient::start(c.bundle, c.cid);
    auto frame = client.read_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->tag, tag::ERROR);
    if (c.error.empty()) {
      EXPECT_FALSE(frame->payload.empty());
    } else {
      EXPECT_EQ(frame->payload, c.error);
    }
    const Exit exit = client.finish();
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, "");
  }
}

TEST(RunStartup, EmptyInputAfterReadyEndsWithStatusZeroAndNoTeardown) {
  Hosted hosted("Separate");
  hosted.ready();
  hosted.expect_clean_end();
  // The process just exits: the plug-in is neither switched off nor terminated.
  for (const auto& line : hosted.log().lines()) {
    EXPECT_EQ(line.find("terminate"), std::string::npos) << line;
    EXPECT_EQ(line.find("setActive 0"), std::string::npos) << line;
  }
}

TEST(RunStartup, ServingThreadCarriesItsName) {
  Hosted hosted("Gain");
  hosted.ready();
  // Answered, so the serving thread runs.
  ASSERT_EQ(hosted.client().request(0), error_frame("an unknown request"));
  const std::string tasks = "/proc/" + std::to_string(hosted.client().pid()) + "/task";
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::string name;
      std::getline(std::ifstream(tasks + "/" + entry->d_name + "/comm"), name);
      names.push_back(name);
    }
    ::closedir(dir);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "tidewell-vst-se"), names.end()) << ::testing::PrintToString(names);
  hosted.expect_clean_end();
}

TEST(RunStartup, PrintsOfThePlugInNeverReachTheFrames) {
  // The fixture prints when loaded, made, initialized and on every block, through stdio and fd 1.
  Hosted hosted("Chatty", 512, {"TIDEWELL_FIXTURE_CHATTY=1"});
  const Frame ready = hosted.ready();
  EXPECT_EQ(ready.payload.substr(4), "Chatty");
  for (std::uint32_t cookie = 1; cookie <= 3; ++cookie) {
    const DecodedBlock block = hosted.block({1.0f, 2.0f}, {3.0f, 4.0f}, cookie);
    EXPECT_EQ(block.left, (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(block.right, (std::vector<float>{2.0f, 3.0f}));
  }
  const Exit exit = hosted.client().finish();
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.out, "");
  // They went to standard error instead, all of them.
  for (const char* said : {"says: loaded", "writes: loaded", "says: made", "says: initialize", "writes: process"}) {
    EXPECT_NE(exit.err.find(said), std::string::npos) << said;
  }
}

TEST(RunStartup, ParentClosingItsEndOfTheOutputEndsTheHelperWithStatusZero) {
  Hosted hosted("Gain");
  hosted.ready();
  // Replace the test's read end by /dev/null: the pipe then has no reader.
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  ASSERT_GE(::dup2(null_fd, hosted.client().child().stdout_fd()), 0);
  ::close(null_fd);
  ASSERT_TRUE(hosted.client().send(tag::BLOCK, block_payload(1, {1.0f}, {1.0f})));
  const Exit exit = hosted.client().child().finish(10s);
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.err, "");
}

}  // namespace
