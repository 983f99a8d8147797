// Bundle loading through the macOS layer: the library in Contents/MacOS, the URL of the bundle path
// released right after CFBundleCreate whatever it answers, the entry function given that bundle, the
// bundle released once at teardown between the exit function and the library's unloading, and the
// texts of each failure.

#include <dlfcn.h>

#include "helper/module/module.hpp"
#include "platform/platform.hpp"
#include "standin_fixture.hpp"
#include "support/bundle.hpp"
#include "test_paths.hpp"

namespace macos_test {
namespace {

namespace platform = tidewell_vsthost::platform;
using tidewell_vsthost::helper::module::binary_of;
using tidewell_vsthost::helper::module::Module;
using test_support::CallLog;
using test_support::TempDir;
namespace fs = std::filesystem;

std::string fixture_library(const std::string& variant) {
  return std::string(test_paths::fixtures) + "/macos_module/" + variant;
}

// dir/<name> as a Mac bundle whose executable Contents/MacOS/<stem> links to the fixture `variant`.
std::string mac_bundle(const TempDir& dir, const std::string& name, const std::string& variant) {
  const fs::path folder = dir.path() / name / "Contents" / "MacOS";
  fs::create_directories(folder);
  fs::create_symlink(fixture_library(variant), folder / fs::path(name).stem());
  return (dir.path() / name).string();
}

std::string url_line(const std::string& path, const std::string& result) {
  return "CFURLCreateFromFileSystemRepresentation \"" + path + "\" " + std::to_string(path.size()) +
         " directory -> " + result;
}

using MacBundle = StandinTest;

TEST_F(MacBundle, Conventions) {
  EXPECT_EQ(platform::library_folder(), "Contents/MacOS");
  EXPECT_EQ(platform::library_suffix(), "");
  ASSERT_EQ(platform::entry_names().size(), 2u);
  EXPECT_STREQ(platform::entry_names()[0], "bundleEntry");
  EXPECT_STREQ(platform::entry_names()[1], "BundleEntry");
  EXPECT_STREQ(platform::exit_name(), "bundleExit");
  EXPECT_FALSE(platform::factory_takes_host_context());

  void* untouched = &untouched;
  EXPECT_EQ(platform::query_platform_interface("0123456789abcdef", &untouched), -1);  // kNoInterface
  EXPECT_EQ(untouched, &untouched);
}

TEST_F(MacBundle, TheLibraryIsTheStemInContentsMacOS) {
  TempDir dir;
  const std::string delay = mac_bundle(dir, "My.Delay.vst3", "both_entries");
  EXPECT_EQ(binary_of(delay), delay + "/Contents/MacOS/My.Delay");
  EXPECT_EQ(binary_of(delay + "/"), delay + "/Contents/MacOS/My.Delay");
  // Without a file of the stem's name, the first regular file the folder lists.
  fs::create_directories(dir.path() / "Other.vst3/Contents/MacOS/sub");
  fs::create_symlink(fixture_library("both_entries"), dir.path() / "Other.vst3/Contents/MacOS/Executable");
  EXPECT_EQ(binary_of(dir / "Other.vst3"), dir / "Other.vst3/Contents/MacOS/Executable");
  // A Linux layout is no Mac bundle.
  fs::create_directories(dir.path() / "Linux.vst3/Contents/x86_64-linux");
  std::ofstream(dir.path() / "Linux.vst3/Contents/x86_64-linux/Linux.so") << "x";
  EXPECT_EQ(binary_of(dir / "Linux.vst3"), std::nullopt);
}

TEST_F(MacBundle, LoadsEntersAndTearsDownInOrder) {
  TempDir dir;
  const struct {
    std::string variant;
    std::string entry_line;  // empty: no entry function
  } cases[] = {
      {"both_entries", "bundleEntry bundle#1"},  // only the first name is called
      {"capital_entry", "BundleEntry bundle#1"},
      {"no_entry", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    restart();
    const CallLog log;
    const std::string path = mac_bundle(dir, c.variant + ".vst3", c.variant) + "/";  // a trailing separator is fine
    {
      auto loaded = Module::load(path);
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      Lines expected{"load", url_line(path, "url#1"), "CFBundleCreate url#1 -> bundle#1", "CFRelease url#1"};
      if (!c.entry_line.empty()) expected.push_back(c.entry_line);
      expected.push_back("GetPluginFactory");
      EXPECT_EQ(log.lines(), expected);
      log.clear();
    }
    EXPECT_EQ(log.lines(), (Lines{"release 0", "bundleExit", "CFRelease bundle#1", "unload"}));
    EXPECT_EQ(standin::count_of("url#1"), 0);
    EXPECT_EQ(standin::count_of("bundle#1"), 0);
  }
}

TEST_F(MacBundle, EachFailureHasItsTextAndGivesBackWhatItTook) {
  TempDir dir;
  const std::string good = mac_bundle(dir, "Good.vst3", "both_entries");
  fs::create_directories(dir.path() / "Empty.vst3/Contents/MacOS");
  const struct {
    std::string what;
    std::string path;
    standin::Settings settings;
    std::string error;
    Lines calls;
  } cases[] = {
      {"empty path", "", {}, " has no library for this computer", {}},
      {"no executable", dir / "Empty.vst3", {}, dir / "Empty.vst3 has no library for this computer", {}},
      {"no URL", good, {.refuse_url = true}, "not a folder path", {"load", url_line(good, "null"), "unload"}},
      {"refused bundle", good, {.refuse_bundle = true}, "not a bundle",
       {"load", url_line(good, "url#1"), "CFBundleCreate url#1 -> null", "CFRelease url#1", "unload"}},
      // The entry function is not called when there is no factory function to call after it.
      {"no factory", mac_bundle(dir, "NoFactory.vst3", "no_factory"), {}, "it isn't a VST3 plugin",
       {"load", url_line(dir / "NoFactory.vst3", "url#1"), "CFBundleCreate url#1 -> bundle#1", "CFRelease url#1",
        "CFRelease bundle#1", "unload"}},
      {"entry says no", mac_bundle(dir, "No.vst3", "entry_false"), {}, "its entry point said no",
       {"load", url_line(dir / "No.vst3", "url#1"), "CFBundleCreate url#1 -> bundle#1", "CFRelease url#1",
        "bundleEntry bundle#1", "CFRelease bundle#1", "unload"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    standin::settings() = c.settings;
    const CallLog log;
    const auto loaded = Module::load(c.path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), c.error);
    EXPECT_EQ(log.lines(), c.calls);
    EXPECT_EQ(standin::faults(), Lines{});
  }
}

}  // namespace
}  // namespace macos_test
