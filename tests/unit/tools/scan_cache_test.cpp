// The scan cache: a bundle's key follows its library (path, size, age), a result stands only under the
// very same key, what is saved is read back (failures included, gone bundles forgotten), and a damaged
// or foreign cache file is an empty cache, with a warning when damaged.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/bundle.hpp"
#include "tools/scan/scan_cache.hpp"
#include "unit/tools/files.hpp"

namespace {

using namespace tidewell_vsthost;
using test_support::TempDir;
using testing::HasSubstr;
using tools_test::StderrCapture;
using tools_test::write_file;
namespace fs = std::filesystem;

// A bundle folder holding these files (names under Contents/x86_64-linux, each with its bytes).
fs::path make_bundle(const fs::path& bundle, const std::vector<std::pair<std::string, std::string>>& files) {
  fs::create_directories(bundle);
  for (const auto& [name, bytes] : files) write_file(bundle / "Contents" / "x86_64-linux" / name, bytes);
  return bundle;
}

tools::ScanOutcome listed(const fs::path& bundle, std::vector<client::EffectInfo> classes) {
  return tools::ScanOutcome{bundle, std::move(classes), false, false};
}

tools::ScanOutcome failed(const fs::path& bundle, const std::string& reason) {
  return tools::ScanOutcome{bundle, std::unexpected(reason), false, false};
}

TEST(ScanCacheKey, IsTheNormalisedBundleAndTheLibraryItLoads) {
  TempDir dir;
  const fs::path plugins = dir.path() / "plugins";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string library;  // the file expected under Contents/x86_64-linux; empty: none
  } cases[] = {
      {"Named.vst3", {{"Another.so", "12"}, {"Named.so", "123"}}, "Named.so"},
      {"Unnamed.vst3", {{"b.so", "1"}, {"a.so", "12345"}}, "a.so"},
      {"Empty.vst3", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bundle = make_bundle(plugins / c.name, c.files);
    // Named another way, the same bundle has the same key.
    const auto key = tools::key_of(plugins / "." / "sub" / ".." / c.name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->bundle, bundle.string());
    if (c.library.empty()) {
      EXPECT_EQ(key->library, "");
      continue;
    }
    const fs::path library = bundle / "Contents" / "x86_64-linux" / c.library;
    EXPECT_EQ(key->library, library.string());
    EXPECT_EQ(key->size, fs::file_size(library));
  }
  EXPECT_FALSE(tools::key_of(plugins / "Missing.vst3").has_value());
}

TEST(ScanCacheKey, ChangesWhenTheLibraryIsRewrittenOrTouched) {
  TempDir dir;
  const fs::path bundle = make_bundle(dir.path() / "Gain.vst3", {{"Gain.so", "library"}});
  const fs::path library = bundle / "Contents" / "x86_64-linux" / "Gain.so";
  const fs::file_time_type when = fs::last_write_time(library) - std::chrono::hours(1);
  fs::last_write_time(library, when);
  const auto before = tools::key_of(bundle);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(tools::key_of(bundle), before) << "nothing changed";

  fs::last_write_time(library, when + std::chrono::nanoseconds(1000));
  const auto touched = tools::key_of(bundle);
  EXPECT_NE(touched, before);

  write_file(library, "a longer library");
  fs::last_write_time(library, when);
  const auto rewritten = tools::key_of(bundle);
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_EQ(rewritten->size, 16u);
  EXPECT_NE(rewritten, before) << "same age, another size";
}

TEST(ScanCache, ResultsStandOnlyUnderTheirOwnKeyAndSurviveSavingAndLoading) {
  TempDir dir;
  const fs::path good = make_bundle(dir.path() / "Good.vst3", {{"Good.so", "abc"}});
  const fs::path bad = make_bundle(dir.path() / "Bad.vst3", {{"Bad.so", "abcd"}});
  const fs::path gone = make_bundle(dir.path() / "Gone.vst3", {{"Gone.so", "abcde"}});
  const std::vector<client::EffectInfo> classes{
      {good.string(), "00000000000000000000000000000001", "Delay \"Two\"", "Vendor", "Fx|Delay"},
      {good.string(), "00000000000000000000000000000002", "Écho", "", "Fx"},
  };
  const auto good_key = *tools::key_of(good);
  const auto bad_key = *tools::key_of(bad);
  const auto gone_key = *tools::key_of(gone);
  const fs::path file = dir.path() / "cache" / "tidewell" / "scan.json";

  auto cache = tools::ScanCache::load(file);
  EXPECT_FALSE(cache.find(good_key).has_value()) << "no file yet: an empty cache";
  cache.put(good_key, listed(good, classes));
  cache.put(bad_key, failed(bad, "it crashed (segmentation fault)"));
  cache.put(gone_key, listed(gone, {}));
  ASSERT_EQ(cache.save(), std::nullopt);
  fs::remove_all(gone);
  ASSERT_EQ(cache.save(), std::nullopt);

  const auto loaded = tools::ScanCache::load(file);
  const auto found_good = loaded.find(good_key);
  ASSERT_TRUE(found_good.has_value());
  EXPECT_TRUE(found_good->cached);
  EXPECT_EQ(found_good->bundle, good);
  ASSERT_TRUE(found_good->classes.has_value());
  EXPECT_EQ(*found_good->classes, classes);
  const auto found_bad = loaded.find(bad_key);
  ASSERT_TRUE(found_bad.has_value());
  ASSERT_FALSE(found_bad->classes.has_value());
  EXPECT_EQ(found_bad->classes.error(), "it crashed (segmentation fault)");
  EXPECT_FALSE(loaded.find(gone_key).has_value()) << "a bundle that is gone is not kept";

  struct Case {
    std::string change;
    tools::BundleKey key;
  } others[] = {
      {"size", {good_key.bundle, good_key.library, good_key.size + 1, good_key.mtime_ns}},
      {"age", {good_key.bundle, good_key.library, good_key.size, good_key.mtime_ns + 1}},
      {"library", {good_key.bundle, good_key.library + ".old", good_key.size, good_key.mtime_ns}},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.change);
    EXPECT_FALSE(loaded.find(c.key).has_value());
  }
}

TEST(ScanCache, ADamagedOrForeignFileIsAnEmptyCacheAndIsReplacedAtTheNextSave) {
  TempDir dir;
  const fs::path bundle = make_bundle(dir.path() / "Good.vst3", {{"Good.so", "abc"}});
  const auto key = *tools::key_of(bundle);
  const fs::path file = dir.path() / "scan.json";
  // A good entry for the bundle, to show that nothing of a damaged file is kept.
  const std::string entry = R"({"bundle":")" + key.bundle + R"(","library":")" + key.library + R"(","size":)" +
                            std::to_string(key.size) + R"(,"mtime_ns":)" + std::to_string(key.mtime_ns) +
                            R"(,"path":")" + key.bundle + R"(","classes":[]})";
  ASSERT_TRUE(tools::ScanCache::load(write_file(file, R"({"version":1,"bundles":[)" + entry + "]}")).find(key))
      << "the entry itself is good";
  struct Case {
    std::string name;
    std::string text;
    bool damaged;  // warned about; a cache of another version is passed over quietly
  } cases[] = {
      {"not JSON", "not JSON", true},
      {"cut short", R"({"version":1,"bundles":[)" + entry, true},
      {"no bundles", R"({"version":1})", true},
      {"an entry without its size", R"({"version":1,"bundles":[)" + entry + R"(,{"bundle":"/x","library":"","mtime_ns":1,"path":"/x","classes":[]}]})", true},
      {"a size in words", R"({"version":1,"bundles":[)" + entry + R"(,{"bundle":"/x","library":"","size":"big","mtime_ns":1,"path":"/x","failure":"f"}]})", true},
      {"a class without its vendor", R"({"version":1,"bundles":[)" + entry + R"(,{"bundle":"/x","library":"","size":1,"mtime_ns":1,"path":"/x","classes":[{"path":"/x","cid":"1","name":"n","kinds":""}]}]})", true},
      {"another version", R"({"version":2,"bundles":[)" + entry + "]}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.text);
    StderrCapture errors;
    auto cache = tools::ScanCache::load(file);
    const std::string warned = errors.text();
    EXPECT_FALSE(cache.find(key).has_value());
    if (c.damaged) {
      EXPECT_THAT(warned, HasSubstr("tidewell: ignoring the damaged scan cache " + file.string() + " ("));
      EXPECT_THAT(warned, HasSubstr("); every bundle is scanned\n"));
    } else {
      EXPECT_EQ(warned, "");
    }
    cache.put(key, listed(bundle, {}));
    ASSERT_EQ(cache.save(), std::nullopt);
    EXPECT_TRUE(tools::ScanCache::load(file).find(key).has_value());
  }
}

TEST(ScanCache, AFolderWhereTheFileShouldBeIsADamagedCacheThatCannotBeReplaced) {
  TempDir dir;
  const fs::path bundle = make_bundle(dir.path() / "Good.vst3", {{"Good.so", "abc"}});
  const fs::path file = dir.path() / "scan.json";
  fs::create_directory(file);
  StderrCapture errors;
  auto cache = tools::ScanCache::load(file);
  EXPECT_EQ(errors.text(), "tidewell: ignoring the damaged scan cache " + file.string() +
                               " (it cannot be read); every bundle is scanned\n");
  const auto key = *tools::key_of(bundle);
  EXPECT_FALSE(cache.find(key).has_value());
  cache.put(key, listed(bundle, {}));
  EXPECT_TRUE(cache.save().has_value()) << "a folder is not replaced by the cache";
  EXPECT_TRUE(fs::is_directory(file));
}

TEST(ScanCache, SavingWhereNoFolderCanBeMadeSaysWhy) {
  TempDir dir;
  const fs::path bundle = make_bundle(dir.path() / "Good.vst3", {{"Good.so", "abc"}});
  write_file(dir.path() / "a file", "");
  auto cache = tools::ScanCache::load(dir.path() / "a file" / "tidewell" / "scan.json");
  cache.put(*tools::key_of(bundle), listed(bundle, {}));
  const auto failure = cache.save();
  ASSERT_TRUE(failure.has_value());
  EXPECT_THAT(*failure, HasSubstr("can't make " + (dir.path() / "a file" / "tidewell").string() + ": "));
}

// Sets one environment variable (or unsets it, for nullopt) while it lives.
// Owns the variable's earlier value, put back when it goes.
class EnvSetting {
 public:
  EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = ::getenv(name)) was_ = was;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;
  ~EnvSetting() {
    if (was_) {
      ::setenv(name_, was_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(ScanCacheFile, IsUnderAnAbsoluteXdgCacheHomeElseUnderHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"/xdg", "/home/me", "/xdg/tidewell/scan.json"},
      {"relative", "/home/me", "/home/me/.cache/tidewell/scan.json"},
      {"", "/home/me", "/home/me/.cache/tidewell/scan.json"},
      {std::nullopt, "/home/me", "/home/me/.cache/tidewell/scan.json"},
      {std::nullopt, "", "./.cache/tidewell/scan.json"},
      {std::nullopt, std::nullopt, "./.cache/tidewell/scan.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EnvSetting xdg("XDG_CACHE_HOME", c.xdg);
    EnvSetting home("HOME", c.home);
    EXPECT_EQ(tools::scan_cache_file(), fs::path(c.expected));
  }
}

}  // namespace
