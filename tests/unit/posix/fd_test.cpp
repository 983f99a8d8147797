// The descriptor owner: a descriptor is closed exactly once, by whoever owns it last, and the mode of
// new files follows the creation mask.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

#include "posix/fd.hpp"
#include "posix/file_mode.hpp"

namespace {

using tidewell_vsthost::posix::Fd;

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A descriptor of our own to hand to an Fd (the read end of /dev/null).
int open_one() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(Fd, ClosesWhatItOwnsWhenItGoes) {
  const int raw = open_one();
  {
    const Fd owned(raw);
    EXPECT_TRUE(owned);
    EXPECT_EQ(owned.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(Fd, AMoveHandsOwnershipOnAndAnAssignmentClosesWhatWasHeld) {
  const int first = open_one();
  const int second = open_one();
  Fd a(first);
  Fd b(std::move(a));
  EXPECT_FALSE(a);  // a moved-from Fd is empty
  EXPECT_EQ(b.get(), first);
  b = Fd(second);
  EXPECT_FALSE(is_open(first));
  EXPECT_TRUE(is_open(second));
  EXPECT_EQ(b.get(), second);
}

TEST(Fd, CloseReportsAndLeavesItEmpty) {
  const int raw = open_one();
  Fd owned(raw);
  EXPECT_TRUE(owned.close());
  EXPECT_FALSE(owned);
  EXPECT_FALSE(is_open(raw));
  EXPECT_FALSE(Fd().close());  // nothing open: nothing closed
}

TEST(Fd, ReleaseGivesItUpWithoutClosing) {
  const int raw = open_one();
  int taken = -1;
  {
    Fd owned(raw);
    taken = owned.release();
    EXPECT_FALSE(owned);
  }
  EXPECT_EQ(taken, raw);
  EXPECT_TRUE(is_open(raw));
  ::close(raw);
}

TEST(FileMode, OrdinaryModeIsTheUsualLessTheMask) {
  const mode_t before = ::umask(027);
  EXPECT_EQ(tidewell_vsthost::posix::ordinary_file_mode(), static_cast<mode_t>(0640));
  EXPECT_EQ(::umask(before), static_cast<mode_t>(027));  // read without changing it
}

}  // namespace
