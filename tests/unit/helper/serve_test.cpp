// The serve loop over in-memory input and output, hosting the effect fixture in this process:
// framing, one reply per request in order, the change notice, and what ends serving.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

#include "fixtures/effect/classes.hpp"
#include "helper/instance/shared.hpp"
#include "helper/io.hpp"
#include "helper/serve.hpp"
#include "proto/frame.hpp"
#include "unit/instance/instance_fixture.hpp"

namespace {

using namespace instance_test;
namespace helper = tidewell_vsthost::helper;
namespace proto = tidewell_vsthost::proto;
namespace command = fixture::effect::command;
using Bytes = std::vector<std::uint8_t>;

// Frame: one decoded frame of the helper's output.
struct Frame {
  std::uint8_t tag;
  Bytes payload;
};

// Adds to the end of what is there, so calls in a row build a stream. The header takes its length
// from the payload, so a frame made here is consistent; tests of broken framing cut or extend the
// bytes afterwards.
void append_frame(Bytes& to, std::uint8_t tag, std::span<const std::uint8_t> payload) {
  const auto header = proto::header_bytes(tag, static_cast<std::uint32_t>(payload.size()));
  to.insert(to.end(), header.begin(), header.end());
  to.insert(to.end(), payload.begin(), payload.end());
}

Bytes block_request(std::uint32_t cookie, std::vector<float> left, std::vector<float> right) {
  Bytes frame;
  append_frame(frame, proto::request::BLOCK, proto::block_bytes(cookie, left, right));
  return frame;
}

// Within this namespace the name hides the concat for log lines that instance_test provides.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// MemoryFile: an anonymous in-memory file. Owns its descriptor.
class MemoryFile {
 public:
  // Writing moves the file offset to the end, and a reader of the same descriptor starts at that
  // offset, so it is set back to 0. Without contents the file is empty and ready for output.
  explicit MemoryFile(const Bytes& contents = {}) : fd_(::memfd_create("serve-test", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
    if (!contents.empty() && ::write(fd_, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
      throw std::runtime_error("write failed");
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  // A copy would close the same descriptor a second time.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }
  int fd() const { return fd_; }

  // Reads by explicit position, so it starts at byte 0 wherever writing left the file offset, and
  // doesn't move that offset.
  Bytes contents() const {
    Bytes all;
    std::uint8_t chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd_, chunk, sizeof chunk, at);
      if (got <= 0) return all;
      all.insert(all.end(), chunk, chunk + got);
      at += got;
    }
  }

 private:
  int fd_;
};

// Strict on purpose: output that stops inside a header or a payload throws, so a partly written
// reply can't pass for a missing one.
std::vector<Frame> frames_of(const Bytes& bytes) {
  std::vector<Frame> frames;
  std::size_t at = 0;
  // The position never passes the end, because each step forward is checked against the bytes
  // left. The unsigned subtraction therefore can't wrap.
  while (bytes.size() - at >= proto::HEADER_SIZE) {
    const auto header = proto::header_of(std::span<const std::uint8_t, proto::HEADER_SIZE>(bytes.data() + at, proto::HEADER_SIZE));
    at += proto::HEADER_SIZE;
    if (bytes.size() - at < header.length) throw std::runtime_error("truncated frame");
    frames.push_back({header.tag, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + header.length))});
    at += header.length;
  }
  // Fewer bytes than a header are left here, if any.
  if (at != bytes.size()) throw std::runtime_error("bytes after the last frame");
  return frames;
}

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::uint8_t> tags(const std::vector<Frame>& frames) {
  std::vector<std::uint8_t> out;
  for (const auto& frame : frames) out.push_back(frame.tag);
  return out;
}

// ServeTest: the fixture instance of one class, shared as the serving thread holds it.
class ServeTest : public ::testing::Test {
 protected:
  // The fixture clears its log once the instance is created, so a log read after serving starts
  // with the first block.
  helper::instance::SharedRef shared_of(std::string_view class_name) {
    return helper::instance::SharedRef(fixture_.created(class_name));
  }

  // Serves `input` to its end and returns every frame written.
  std::vector<Frame> serve(std::string_view class_name, const Bytes& input) {
    const auto shared = shared_of(class_name);
    // Declared before the Input and Output that use their descriptors, so the files are closed
    // after those two are gone.
    MemoryFile in_file(input), out_file;
    helper::Input in(in_file.fd());
    helper::Output out(out_file.fd());
    helper::serve_requests(shared, in, out);
    return frames_of(out_file.contents());
  }

  // Outlives the instances made in a test body, so its log can still be read once serving has
  // ended.
  Fixture fixture_;
};

// The three bad requests stand between good ones. Each gets an ERROR in its own place, and the
// block after them is still answered, so a request that can't be understood doesn't end serving as
// long as its frame is whole.
TEST_F(ServeTest, AnswersEveryRequestOnceAndInOrder) {
  Bytes state_request, bad_state, unknown, short_block;
  append_frame(state_request, proto::request::STATE, {});
  append_frame(bad_state, proto::request::SET_STATE, Bytes{1, 2});
  append_frame(unknown, 42, Bytes{9, 9, 9});
  append_frame(short_block, proto::request::BLOCK, Bytes{1, 2, 3, 4, 5});
  const auto frames = serve("Separate", concat({block_request(7, {1.0f, 0.5f}, {3.0f, -1.0f}), state_request, bad_state,
                                                unknown, short_block, block_request(8, {}, {})}));

  // Stops the test on a mismatch, since the checks below index the frames by position.
  ASSERT_EQ(tags(frames), (std::vector<std::uint8_t>{proto::reply::BLOCK, proto::reply::STATE, proto::reply::ERROR,
                                                     proto::reply::ERROR, proto::reply::ERROR, proto::reply::BLOCK}));
  // The fixture doubles the left channel and takes one from the right: 1 and 0.5 become 2 and 1, 3
  // and -1 become 2 and -2. The cookie 7 comes back with them.
  EXPECT_EQ(frames[0].payload, proto::block_bytes(7, std::vector<float>{2.0f, 1.0f}, std::vector<float>{2.0f, -2.0f}));
  const auto parts = proto::state_of(frames[1].payload);
  ASSERT_TRUE(parts);
  EXPECT_EQ(text(Bytes(parts->component.begin(), parts->component.end())), fixture::effect::COMPONENT_STATE);
  EXPECT_EQ(text(Bytes(parts->controller.begin(), parts->controller.end())), fixture::effect::CONTROLLER_STATE);
  EXPECT_EQ(text(frames[2].payload), "not a state");
  EXPECT_EQ(text(frames[3].payload), "an unknown request");
  EXPECT_EQ(text(frames[4].payload), "not a block");
  // A block without samples is still a request and gets its cookie back.
  EXPECT_EQ(frames[5].payload, proto::block_bytes(8, {}, {}));
}

// Five requests give seven frames. Block 1 reports an edit and a notice follows its reply. Block 3
// reports another, but the first notice is still outstanding, so none is sent. The STATE request
// settles it, and the edit in block 4 brings a new notice.
TEST_F(ServeTest, ChangeNoticeFollowsTheBlockOnceUntilTheStateIsFetched) {
  Bytes state_request;
  append_frame(state_request, proto::request::STATE, {});
  // The right channel's sample is the command that makes the fixture report an edit while it
  // processes the block.
  const auto frames = serve("Single", concat({block_request(1, {0.0f}, {command::EDIT}), block_request(2, {0.0f}, {0.0f}),
                                              block_request(3, {0.0f}, {command::EDIT}), state_request,
                                              block_request(4, {0.0f}, {command::EDIT})}));
  EXPECT_EQ(tags(frames),
            (std::vector<std::uint8_t>{proto::reply::BLOCK, proto::reply::CHANGE_NOTICE, proto::reply::BLOCK,
                                       proto::reply::BLOCK, proto::reply::STATE, proto::reply::BLOCK,
                                       proto::reply::CHANGE_NOTICE}));
  EXPECT_TRUE(frames[1].payload.empty());
}

// The meter class puts out a parameter value with its blocks. Such a value is a reading and not an
// edit, so it must not make the parent fetch the state again.
TEST_F(ServeTest, OutputParameterValuesBringNoChangeNotice) {
  const auto frames = serve("Meter", concat({block_request(1, {0.5f}, {0.0f}), block_request(2, {0.25f}, {0.0f})}));
  EXPECT_EQ(tags(frames), (std::vector<std::uint8_t>{proto::reply::BLOCK, proto::reply::BLOCK}));
}

// A frame that is cut short gets no ERROR, unlike a whole frame with a bad payload. Requests
// completed before the break keep their replies, hence the single reply in the second case.
TEST_F(ServeTest, InputThatEndsOrOverflowsEndsServingWithoutAReply) {
  const auto whole = block_request(1, {1.0f}, {1.0f});
  struct Case {
    const char* what;
    Bytes input;
    std::size_t replies;
  };
  // Only a header, announcing one byte more than the limit. No payload follows, so the length
  // alone must be enough to refuse it.
  const Bytes too_long = [] {
    Bytes frame;
    const auto header = proto::header_bytes(proto::request::STATE, proto::MAX_FRAME + 1);
    frame.assign(header.begin(), header.end());
    return frame;
  }();
  // In the last case the valid request after the oversized header must stay unanswered: serving
  // stops there and doesn't look for the next frame.
  const std::vector<Case> cases{
      {"nothing at all", {}, 0},
      {"half a header after a request", concat({whole, Bytes{proto::request::BLOCK, 12}}), 1},
      {"a payload cut short", Bytes(whole.begin(), whole.end() - 1), 0},
      {"a frame over the limit, then a valid one", concat({too_long, whole}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(serve("Gain", c.input).size(), c.replies);
  }
}

TEST_F(ServeTest, AFailedWriteEndsServing) {
  const auto shared = shared_of("Gain");
  // Three requests are ready, so a loop that went on after the failed write would leave more than
  // one process line in the log.
  MemoryFile in_file(concat({block_request(1, {1.0f}, {1.0f}), block_request(2, {1.0f}, {1.0f}),
                             block_request(3, {1.0f}, {1.0f})}));
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);  // every write fails with ENOSPC
  // Checked before the descriptor is handed to the Output.
  ASSERT_GE(full, 0);
  helper::Input in(in_file.fd());
  helper::Output out(full);
  helper::serve_requests(shared, in, out);
  ::close(full);
  // The first reply could not be written: no further request was carried out.
  EXPECT_EQ(fixture_.log(), (Lines{"component process n=1 changes=null"}));
}

}  // namespace
