// binary_of on folders made for each case: the stem rule, trailing separators, the fallback to the
// first regular file by name (the bundle room's rule, which the helper and `tidewell scan` share).

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "helper/module/module.hpp"
#include "fixtures/factory/factory_bundle.hpp"

namespace {

using tidewell_vsthost::helper::module::binary_of;
using namespace factory_test;

void touch(const fs::path& path) { std::ofstream(path) << "not a library"; }

// The entries of a folder in the order the system lists them ("." and ".." left out).
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool is_regular(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Adds regular decoy files until the system lists one of them before `wanted`, and one that comes
// first by name, so that a search which ignored the stem and took the listing's first regular file, or
// the first by name, would give a different answer.
void add_decoys_listed_before(const fs::path& folder, const std::string& wanted) {
  touch(folder / "-decoy.so");
  for (int n = 0; n < 200; ++n) {
    for (const std::string& name : listing(folder)) {
      if (name == wanted) break;
      if (is_regular(folder / name)) return;
    }
    touch(folder / ("decoy" + std::to_string(n) + ".so"));
  }
  FAIL() << "no decoy is listed before " << wanted;
}

TEST(BinaryOf, LooksForTheStemFirst) {
  struct Case {
    std::string bundle;
    std::string library;  // what must be found
    std::vector<std::string> wrong_stems;
  };
  const std::vector<Case> cases{
      {"My.Delay.vst3", "My.Delay.so", {"My.so", "My.Delay.vst3.so", "Delay.so"}},
      {"Delay.vst3", "Delay.so", {"Delay.vst3.so", "Delay"}},
      {".vst3", ".vst3.so", {".so", "vst3.so"}},
      {"Delay", "Delay.so", {"Delay.vst3.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    TempDir dir;
    const fs::path folder = library_folder_of(dir.path() / c.bundle);
    for (const std::string& wrong : c.wrong_stems) touch(folder / wrong);
    touch(folder / c.library);
    add_decoys_listed_before(folder, c.library);
    EXPECT_EQ(binary_of((dir.path() / c.bundle).string()), (folder / c.library).string());
  }
}

TEST(BinaryOf, IgnoresTrailingSeparatorsAndDotButKeepsThePathAsGiven) {
  TempDir dir;
  const fs::path folder = library_folder_of(dir.path() / "Delay.vst3");
  touch(folder / "Delay.so");
  add_decoys_listed_before(folder, "Delay.so");
  const std::string base = (dir.path() / "Delay.vst3").string();
  for (const std::string_view tail : {"", "/", "//", "/.", "/./", "/./."}) {
    const std::string given = base + std::string(tail);
    SCOPED_TRACE(given);
    const std::string expected = given + (given.back() == '/' ? "" : "/") + "Contents/x86_64-linux/Delay.so";
    EXPECT_EQ(binary_of(given), expected);
  }
}

TEST(BinaryOf, FallsBackToTheFirstRegularFileByName) {
  TempDir dir;
  const fs::path folder = library_folder_of(dir.path() / "Delay.vst3");
  fs::create_directory(folder / "Delay.so");  // the stem names a directory: not taken
  fs::create_directory(folder / "a-folder");
  fs::create_symlink(dir.path() / "missing", folder / "dangling");
  fs::create_symlink(dir.path(), folder / "link-to-folder");
  touch(folder / ".hidden");
  touch(folder / "other.so");
  touch(folder / "z");
  for (int n = 0; n < 20; ++n) touch(folder / ("m" + std::to_string(n)));
  // Whatever order the folder lists them in: '.' comes before letters and digits.
  EXPECT_EQ(binary_of((dir.path() / "Delay.vst3").string()), (folder / ".hidden").string());
}

TEST(BinaryOf, TakesAHiddenFileOrALinkToAFile) {
  for (const bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "link" : "hidden file");
    TempDir dir;
    const fs::path folder = library_folder_of(dir.path() / "Delay.vst3");
    fs::create_directory(folder / "sub");
    if (as_link) {
      touch(dir.path() / "elsewhere.so");
      fs::create_symlink(dir.path() / "elsewhere.so", folder / "link");
      EXPECT_EQ(binary_of((dir.path() / "Delay.vst3").string()), (folder / "link").string());
    } else {
      touch(folder / ".stray");
      EXPECT_EQ(binary_of((dir.path() / "Delay.vst3").string()), (folder / ".stray").string());
    }
  }
}

TEST(BinaryOf, FindsNothing) {
  TempDir dir;
  fs::create_directories(dir.path() / "NoContents.vst3");
  library_folder_of(dir.path() / "Empty.vst3");
  const fs::path only_folders = library_folder_of(dir.path() / "Folders.vst3");
  fs::create_directory(only_folders / "Folders.so");
  fs::create_directory(only_folders / "more");
  fs::create_symlink(dir.path(), only_folders / "link-to-folder");
  fs::create_symlink(dir.path() / "missing", only_folders / "dangling");
  // A bundle named ".." or "." could only be the one around it; the library of Full.vst3 must not be found.
  const fs::path full = library_folder_of(dir.path() / "Full.vst3");
  touch(full / "Full.so");

  for (const std::string& path :
       {std::string(), std::string("/"), std::string("//"), std::string("."), std::string(".."), std::string("./"),
        dir / "Full.vst3/Contents/x86_64-linux/..", dir / "Full.vst3/..", dir / "Missing.vst3", dir / "NoContents.vst3",
        dir / "Empty.vst3", dir / "Folders.vst3"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(binary_of(path), std::nullopt);
  }
}

}  // namespace
