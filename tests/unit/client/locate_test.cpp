// find_helper: an explicit path, the calling program's folder, then ../libexec/tidewell from there.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bundle.hpp"
#include "tidewell/client/locate.hpp"

namespace {

using namespace tidewell_vsthost::client;
namespace fs = std::filesystem;
using test_support::TempDir;

fs::path make_program(const fs::path& path, bool executable = true) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  return path;
}

TEST(FindHelper, LooksBesideTheProgramThenInItsLibexecFolder) {
  const TempDir dir;
  const fs::path program = dir.path() / "bin" / "app";
  const fs::path installed = make_program(dir.path() / "libexec" / "tidewell" / HELPER_NAME);
  auto found = find_helper_near(program);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(*found, installed);

  const fs::path beside = make_program(dir.path() / "bin" / HELPER_NAME);
  found = find_helper_near(program);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, beside);
}

TEST(FindHelper, SaysWhereItLookedAndSkipsFilesThatCannotRun) {
  const TempDir dir;
  const fs::path program = dir.path() / "bin" / "app";
  make_program(dir.path() / "bin" / HELPER_NAME, false);
  const auto found = find_helper_near(program);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().kind, Failure::Kind::not_started);
  EXPECT_THAT(found.error().message, testing::HasSubstr((dir.path() / "bin" / HELPER_NAME).string()));
  EXPECT_THAT(found.error().message, testing::HasSubstr((dir.path() / "libexec" / "tidewell" / HELPER_NAME).string()));
}

TEST(FindHelper, AnExplicitPathIsUsedAsGivenOrRefused) {
  const TempDir dir;
  const fs::path mine = make_program(dir.path() / "elsewhere" / "my-helper");
  const auto found = find_helper(mine);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, mine);

  const auto missing = find_helper(dir.path() / "nothing-here");
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().message, testing::HasSubstr("nothing-here"));
}

}  // namespace
