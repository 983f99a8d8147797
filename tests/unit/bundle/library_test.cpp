// The one rule for a bundle's library: each system's folder and name, the name first, then the first
// regular file by name; as a table of names, and on folders made for each system.

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bundle/library.hpp"
#include "support/bundle.hpp"

namespace {

namespace bundle = tidewell_vsthost::bundle;
using bundle::System;
using test_support::TempDir;
namespace fs = std::filesystem;

// Checks the library rule at three levels: the per-system layout and the stem as plain values, the
// choice among given file names, and the whole lookup on real folders. The first tests need no
// disk, so a failure there points at the rule itself and not at the folder walk. The last one
// builds bundles in a temporary folder from placeholder files, since the lookup goes by name and
// file kind and nothing is loaded.
void touch(const fs::path& path) {
  // The stream does not create missing folders, so they must exist before it opens the file.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "not a library";
}

TEST(BundleLibrary, EachSystemHasItsFolderAndSuffix) {
  const struct {
    System system;
    std::string_view folder;
    std::string_view suffix;
  } cases[] = {
      {System::linux_x86_64, "Contents/x86_64-linux", ".so"},
      {System::linux_arm64, "Contents/aarch64-linux", ".so"},
      {System::macos, "Contents/MacOS", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(bundle::layout_of(c.system).folder, c.folder);
    EXPECT_EQ(bundle::layout_of(c.system).suffix, c.suffix);
  }
  // This build's own (the tests run on x86-64 Linux).
  EXPECT_EQ(bundle::this_system(), System::linux_x86_64);
}

TEST(BundleLibrary, TheStemIsTheNameWithoutItsLastExtension) {
  // Trailing slashes and "." parts are skipped before the name is taken, so "Delay.vst3//./" gives
  // "Delay". A leading dot starts no extension, which keeps ".vst3" whole. Paths that end in no
  // real name, such as "/" or "a/..", give no stem.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"My.Delay.vst3", "My.Delay"}, {"/a/b/Delay.vst3/", "Delay"}, {"Delay.vst3//./", "Delay"},
      {".vst3", ".vst3"},            {"Delay", "Delay"},           {"", std::nullopt},
      {"/", std::nullopt},           {".", std::nullopt},          {"a/..", std::nullopt},
  };
  for (const auto& [path, stem] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(bundle::stem_of(path), stem);
  }
}

TEST(BundleLibrary, TheNamedFileFirstThenTheFirstByName) {
  // The file called stem plus suffix wins wherever it is listed; without it the smallest name in
  // byte order does, whatever its suffix. So "b.so" is taken from z.so, b.so and c, and an empty
  // list gives nothing.
  const struct {
    std::string stem;
    std::string suffix;
    std::vector<std::string> files;  // in the order a folder might list them
    std::optional<std::string> chosen;
  } cases[] = {
      {"Delay", ".so", {"b.so", "Delay.so", "a.so"}, "Delay.so"},
      {"Delay", ".so", {"z.so", "b.so", "Delay"}, "Delay"},  // no Delay.so: by name ('D' before 'b')
      {"Delay", ".so", {"z.so", "b.so", "c"}, "b.so"},
      {"Delay", "", {"Delay.so", "Delay"}, "Delay"},          // macOS: the name alone
      {"Delay", "", {"Other", ".hidden"}, ".hidden"},         // byte order: '.' before letters
      {"My.Delay", ".so", {"My.so", "My.Delay.so"}, "My.Delay.so"},
      {"Delay", ".so", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem + c.suffix + " among " + testing::PrintToString(c.files));
    EXPECT_EQ(bundle::chosen_file(c.stem, c.suffix, c.files), c.chosen);
  }
}

TEST(BundleLibrary, FindsEachSystemsLibraryInItsOwnFolderOnly) {
  TempDir dir;
  const fs::path both = dir.path() / "Both.vst3";
  touch(both / "Contents/x86_64-linux/Both.so");
  // Sorts before Both.so, so choosing purely by order would pick the wrong file.
  touch(both / "Contents/x86_64-linux/Aaa.so");
  // Neither file in this folder is named after the bundle, so order decides: Other.so comes before
  // Zed.so although it is created later.
  touch(both / "Contents/aarch64-linux/Zed.so");
  touch(both / "Contents/aarch64-linux/Other.so");
  touch(both / "Contents/MacOS/Both");
  touch(both / "Contents/MacOS/Both.so");
  const fs::path mac_only = dir.path() / "Mac.vst3";
  touch(mac_only / "Contents/MacOS/Executable");
  // The folder's name sorts before Executable, so the lookup would return it if it did not check
  // for regular files.
  fs::create_directories(mac_only / "Contents/MacOS/Aaa-folder");  // folders are never chosen

  // A bundle without the system's folder gives no library, even when another system's folder holds
  // one, and a bundle that does not exist gives the same empty answer.
  const struct {
    fs::path bundle;
    System system;
    std::optional<fs::path> library;
  } cases[] = {
      {both, System::linux_x86_64, both / "Contents/x86_64-linux/Both.so"},
      {both, System::linux_arm64, both / "Contents/aarch64-linux/Other.so"},
      {both, System::macos, both / "Contents/MacOS/Both"},
      {mac_only, System::macos, mac_only / "Contents/MacOS/Executable"},
      {mac_only, System::linux_x86_64, std::nullopt},
      {mac_only, System::linux_arm64, std::nullopt},
      {dir.path() / "Missing.vst3", System::macos, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle.string() + " for " + std::string(bundle::layout_of(c.system).folder));
    const auto found = bundle::library_of(c.bundle.string(), bundle::layout_of(c.system));
    // The result is the full path as text, so the expected path is converted while an absent one
    // stays absent.
    EXPECT_EQ(found, c.library ? std::optional<std::string>(c.library->string()) : std::nullopt);
  }
}

}  // namespace
