// The protocol's buffered input and output: exact reads across the buffer's edges, one write per
// frame, and frames too long for the length field.

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "helper/io.hpp"

namespace {

using tidewell_vsthost::helper::Input;
using tidewell_vsthost::helper::IO_BUFFER_SIZE;
using tidewell_vsthost::helper::Output;

// Pipe: both ends of a pipe, closed when it goes.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close_write();
    if (read >= 0) ::close(read);
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
  return bytes;
}

std::string read_into(Input& in, std::size_t size, bool& ok) {
  std::string bytes(size, '\0');
  ok = in.read_exact(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), size));
  return bytes;
}

TEST(Input, ReadsExactlyWhatIsAskedAcrossTheBufferAndStraightIntoLargeReads) {
  Pipe pipe;
  // Pieces smaller than, equal to and larger than the buffer, in a row on one stream.
  const std::string small = pattern(5, 'a'), large = pattern(3 * IO_BUFFER_SIZE + 17, 'b'),
                    exact = pattern(IO_BUFFER_SIZE, 'c'), tail = pattern(3, 'd');
  const std::string all = small + large + exact + tail;
  std::thread writer([&] {
    for (std::size_t at = 0; at < all.size(); at += 1000) {
      (void)!::write(pipe.write, all.data() + at, std::min<std::size_t>(1000, all.size() - at));
    }
    pipe.close_write();
  });
  Input in(pipe.read);
  bool ok = false;
  EXPECT_EQ(read_into(in, small.size(), ok), small);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read_into(in, large.size(), ok), large);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read_into(in, exact.size(), ok), exact);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read_into(in, 0, ok), "");
  EXPECT_TRUE(ok);
  // The input ends two bytes short of the next read.
  read_into(in, tail.size() + 2, ok);
  EXPECT_FALSE(ok);
  writer.join();
}

TEST(Input, FailsOnADescriptorThatCannotBeRead) {
  Input in(-1);
  bool ok = true;
  read_into(in, 5, ok);
  EXPECT_FALSE(ok);
}

// Each write on a packet socket is one packet: what one recv sees is what one write sent.
struct Packets {
  int ours = -1, theirs = -1;
  Packets() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) throw std::runtime_error("socketpair");
    ours = fds[0];
    theirs = fds[1];
    const int size = 1 << 20;
    ::setsockopt(theirs, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(ours, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  ~Packets() {
    ::close(ours);
    if (theirs >= 0) ::close(theirs);
  }
  std::string next() const {
    std::string packet(1 << 20, '\0');
    const ssize_t got = ::recv(ours, packet.data(), packet.size(), MSG_DONTWAIT);
    packet.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return packet;
  }
};

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Output, EveryFrameLeavesInOneWriteWhetherOrNotItFitsTheBuffer) {
  Packets packets;
  Output out(packets.theirs);
  const std::string small = pattern(4100, 'x'), large = pattern(5 * IO_BUFFER_SIZE, 'y');
  const std::string fits = pattern(IO_BUFFER_SIZE - 5, 'z'), one_more = pattern(IO_BUFFER_SIZE - 4, 'w');
  ASSERT_TRUE(out.write_frame(1, bytes_of(small)));
  ASSERT_TRUE(out.write_frame(9, std::span<const std::uint8_t>()));
  ASSERT_TRUE(out.write_frame(3, bytes_of(large)));
  ASSERT_TRUE(out.write_frame(7, "not a block"));
  ASSERT_TRUE(out.write_frame(1, bytes_of(fits)));
  ASSERT_TRUE(out.write_frame(1, bytes_of(one_more)));
  EXPECT_EQ(packets.next(), std::string("\x01\x04\x10\0\0", 5) + small);
  EXPECT_EQ(packets.next(), std::string("\x09\0\0\0\0", 5));
  EXPECT_EQ(packets.next(), std::string("\x03\0\xA0\0\0", 5) + large);
  EXPECT_EQ(packets.next(), std::string("\x07\x0B\0\0\0", 5) + "not a block");
  EXPECT_EQ(packets.next(), std::string("\x01\xFB\x1F\0\0", 5) + fits);
  EXPECT_EQ(packets.next(), std::string("\x01\xFC\x1F\0\0", 5) + one_more);
  EXPECT_EQ(packets.next(), "");
}

TEST(Output, AFollowingEmptyFrameLeavesInTheSameWriteAsTheFrameItFollowsAndOnlyOnce) {
  Packets packets;
  Output out(packets.theirs);
  const std::string small = "block", large = pattern(2 * IO_BUFFER_SIZE, 'q');
  const std::string head = pattern(300, 'h'), tail = "tail";
  const std::string notice("\x09\0\0\0\0", 5);
  out.follow_next_with(9);
  ASSERT_TRUE(out.write_frame(2, bytes_of(small)));  // copied into the buffer
  ASSERT_TRUE(out.write_frame(2, bytes_of(small)));  // the trailer went with the frame before
  out.follow_next_with(9);
  ASSERT_TRUE(out.write_frame(2, bytes_of(large)));  // gathered, the payload where it lies
  out.follow_next_with(9);
  ASSERT_TRUE(out.write_frame(16, bytes_of(head), bytes_of(tail)));  // a payload in two pieces
  EXPECT_EQ(packets.next(), std::string("\x02\x05\0\0\0", 5) + small + notice);
  EXPECT_EQ(packets.next(), std::string("\x02\x05\0\0\0", 5) + small);
  EXPECT_EQ(packets.next(), std::string("\x02\0\x40\0\0", 5) + large + notice);
  EXPECT_EQ(packets.next(), std::string("\x10\x30\x01\0\0", 5) + head + tail + notice);
  EXPECT_EQ(packets.next(), "");
}

TEST(Output, FramesTooLongForTheLengthFieldAndBrokenDescriptorsFail) {
  Packets packets;
  Output out(packets.theirs);
  // 4 GiB of address space that is never touched: the length is refused before any byte is read.
  const std::size_t four_gib = std::size_t{1} << 32;
  void* reserved = ::mmap(nullptr, four_gib, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  EXPECT_FALSE(out.write_frame(1, std::span(static_cast<const std::uint8_t*>(reserved), four_gib)));
  ::munmap(reserved, four_gib);
  EXPECT_EQ(packets.next(), "");

  // As in the helper: a write to a closed peer fails instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  ::close(packets.ours);
  packets.ours = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);  // keeps the destructor's close harmless
  EXPECT_FALSE(out.write_frame(8, std::span<const std::uint8_t>()));
  EXPECT_FALSE(Output(-1).write_frame(8, std::span<const std::uint8_t>()));
}

}  // namespace
