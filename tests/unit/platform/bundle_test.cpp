// The Linux module conventions and bundle object behind the platform seam.

#include <fstream>

#include <gtest/gtest.h>

#include "fixtures/factory/factory_bundle.hpp"
#include "platform/bundle.hpp"

namespace {

using tidewell_vsthost::platform::Bundle;
using namespace factory_test;

// Pins the fixed names a Linux VST3 bundle is searched by, then checks which paths Bundle::open
// accepts and which Failure it reports for the rest.
TEST(LinuxBundle, Conventions) {
  EXPECT_EQ(tidewell_vsthost::platform::library_folder(), "Contents/x86_64-linux");
  EXPECT_EQ(tidewell_vsthost::platform::library_suffix(), ".so");
  ASSERT_EQ(tidewell_vsthost::platform::entry_names().size(), 1u);
  EXPECT_STREQ(tidewell_vsthost::platform::entry_names()[0], "ModuleEntry");
  EXPECT_STREQ(tidewell_vsthost::platform::exit_name(), "ModuleExit");
}

TEST(LinuxBundle, OpensOnlyAnExistingDirectory) {
  TempDir dir;
  fs::create_directory(dir.path() / "Delay.vst3");
  std::ofstream(dir.path() / "file.vst3") << "x";
  // A link to a directory must open like the directory itself.
  fs::create_symlink(dir.path() / "Delay.vst3", dir.path() / "link.vst3");

  // An empty path has a failure of its own, distinct from a path that leads to no directory.
  EXPECT_EQ(Bundle::open("").error(), Bundle::Failure::no_url);
  // The trailing slash in the last path must not make a plain file pass for a folder.
  for (const std::string& bad : {dir / "file.vst3", dir / "missing.vst3", dir / "file.vst3/"}) {
    SCOPED_TRACE(bad);
    const auto bundle = Bundle::open(bad);
    ASSERT_FALSE(bundle.has_value());
    EXPECT_EQ(bundle.error(), Bundle::Failure::no_bundle);
  }
  for (const std::string& good : {dir / "Delay.vst3", dir / "Delay.vst3/", dir / "link.vst3"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(Bundle::open(good).has_value());
  }
}

}  // namespace
