// `tidewell-vst scan` as the parent sees it: the report on standard output byte for byte, the load
// error on standard error, the exit status, and a report that plug-in prints cannot corrupt.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/support/process.hpp"
#include "fixtures/factory/factory_bundle.hpp"
#include "test_paths.hpp"

namespace {

using namespace factory_test;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

constexpr auto DEADLINE = 30s;

test_support::Exit scan(const std::string& bundle, const std::vector<std::string>& env = {}) {
  return test_support::run_process(test_paths::helper, {"tidewell-vst", "scan", bundle}, DEADLINE, {},
                                   test_support::SpawnOptions{.env = env});
}

// Runs a shell script with the helper as $0 and `args` as $1...
test_support::Exit shell(const std::string& script, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{"sh", "-c", script, test_paths::helper};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::run_process("/bin/sh", argv, DEADLINE, {}, test_support::SpawnOptions{.env = env});
}

// The temporary folder's path needs no escaping; the bundle names below add a backslash and quotes.
std::string escaped_path(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// One report line; `name` and `vendor` are given already written as JSON string contents.
std::string line(const std::string& path_json, const std::string& cid, const std::string& name,
                 const std::string& vendor, const std::string& kinds) {
  return "{\"path\":\"" + path_json + "\",\"cid\":\"" + cid + "\",\"name\":\"" + name + "\",\"vendor\":\"" + vendor +
         "\",\"kinds\":\"" + kinds + "\"}\n";
}

void expect_clean_exit(const test_support::Exit& exit, int status) {
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.signal, 0);
  EXPECT_EQ(exit.status, status);
}

TEST(Scan, WritesOneEscapedLinePerEffectClassInFactoryOrder) {
  TempDir dir;
  const std::string bundle = make_bundle(dir, "Back\\slash \"Fixture\".vst3", "full");
  const auto exit = scan(bundle);
  expect_clean_exit(exit, 0);
  EXPECT_EQ(exit.err, "");
  const std::string p = escaped_path(bundle);
  ASSERT_NE(p.find(R"(Back\\slash \"Fixture\".vst3)"), std::string::npos);
  const std::string sixty_four = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  EXPECT_EQ(exit.out,
            line(p, "000102030405060708090A0B0C0D0E0F", "Plain Delay", "Tidewell Tests", "Fx|Delay") +
                line(p, "F1C5DE01112233445566778899AABBCC", "No Vendor", "Tidewell Fixtures", "Fx|EQ") +
                line(p, "F1C5DE05112233445566778899AABBCC", "Instruments Fx", "Tidewell Tests", "Fx|Instruments") +
                line(p, "F1C5DE06112233445566778899AABBCC", "Spaced", "Tidewell Tests", "Fx| Instrument") +
                line(p, "F1C5DE09112233445566778899AABBCC", R"(Say \"Hi\" \\ Tab\tOne\u0001 Caf)" "\xC3\xA9",
                     R"(Tab\tVendor\u0001)", "Fx|Delay") +
                line(p, "F1C5DE0A112233445566778899AABBCC", sixty_four, "Tidewell Tests", "Fx") +
                line(p, "F1C5DE0C112233445566778899AABBCC", "Bad\xEF\xBF\xBD" "Byte", "Tidewell Tests",
                     "Fx|Distortion"));
}

TEST(Scan, APlugInPrintingToStandardOutputCannotCorruptTheReport) {
  TempDir dir;
  const std::string bundle = make_bundle(dir, "Noisy.vst3", "noisy");
  const CallLog log;
  const auto exit = scan(bundle, {log.env_entry()});
  expect_clean_exit(exit, 0);
  EXPECT_EQ(exit.out, line(bundle, "000102030405060708090A0B0C0D0E0F", "Plain Delay", "Tidewell Tests", "Fx|Delay") +
                          line(bundle, "F1C5DE01112233445566778899AABBCC", "No Vendor", "Tidewell Fixtures", "Fx|EQ"));
  // Its prints went to standard error instead, from the static initialiser to the exit function.
  EXPECT_EQ(exit.err,
            "noisy fixture: loaded\nnoisy fixture: entry\nnoisy fixture: factory (raw write)\nnoisy fixture: exit\n");
  EXPECT_EQ(log.lines(), (Lines{"load", "entry", "GetPluginFactory", "getFactoryInfo", "queryInterface IPluginFactory2",
                                "addRef 2", "countClasses", "getClassInfo2 0", "getClassInfo2 1", "release 1",
                                "release 0", "exit", "unload"}));
}

TEST(Scan, WithoutStandardErrorAPlugInsPrintsAreDropped) {
  TempDir dir;
  const std::string bundle = make_bundle(dir, "Noisy.vst3", "noisy");
  for (const std::string script : {R"(exec "$0" scan "$1" 2>&-)", R"(exec "$0" scan "$1" 2>&- <&-)"}) {
    SCOPED_TRACE(script);
    const auto exit = shell(script, {bundle});
    expect_clean_exit(exit, 0);
    EXPECT_EQ(exit.out, line(bundle, "000102030405060708090A0B0C0D0E0F", "Plain Delay", "Tidewell Tests", "Fx|Delay") +
                            line(bundle, "F1C5DE01112233445566778899AABBCC", "No Vendor", "Tidewell Fixtures", "Fx|EQ"));
    EXPECT_EQ(exit.err, "");
  }
}

TEST(Scan, AFactoryWithoutFactory2GivesEmptyKinds) {
  TempDir dir;
  const std::string bundle = make_bundle(dir, "Plain.vst3", "plain");
  const auto exit = scan(bundle);
  expect_clean_exit(exit, 0);
  EXPECT_EQ(exit.err, "");
  ASSERT_EQ(std::count(exit.out.begin(), exit.out.end(), '\n'), 11);
  EXPECT_TRUE(exit.out.starts_with(
      line(bundle, "000102030405060708090A0B0C0D0E0F", "Plain Delay", "Tidewell Fixtures", "")));
  for (std::size_t at = 0; (at = exit.out.find('\n', at)) != std::string::npos; ++at) {
    EXPECT_EQ(exit.out.substr(at - 12, 13), ",\"kinds\":\"\"}\n");
  }
}

TEST(Scan, NoEffectClassGivesAnEmptyReport) {
  TempDir dir;
  for (const std::string variant : {"no_classes", "negative_count"}) {
    SCOPED_TRACE(variant);
    const auto exit = scan(make_bundle(dir, variant + ".vst3", variant));
    expect_clean_exit(exit, 0);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, "");
  }
}

TEST(Scan, ALoadErrorGoesToStandardErrorWithStatusOne) {
  TempDir dir;
  fs::create_directories(dir.path() / "Empty.vst3");
  const struct {
    std::string bundle;
    std::string err;
  } cases[] = {
      {dir / "Empty.vst3", dir / "Empty.vst3 has no library for this computer\n"},
      {"", " has no library for this computer\n"},
      {make_bundle(dir, "NoFactory.vst3", "no_factory_symbol"), "it isn't a VST3 plugin\n"},
      {make_bundle(dir, "No.vst3", "entry_false"), "its entry point said no\n"},
      {make_bundle(dir, "Null.vst3", "null_factory"), "it gave no factory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    const CallLog log;
    const auto exit = scan(c.bundle, {log.env_entry()});
    expect_clean_exit(exit, 1);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, c.err);
    for (const std::string& call : log.lines()) EXPECT_NE(call, "exit");
  }

  const fs::path text = library_folder_of(dir.path() / "Text.vst3") / "Text.so";
  std::ofstream(text) << "not a library\n";
  const auto exit = scan(dir / "Text.vst3");
  expect_clean_exit(exit, 1);
  EXPECT_EQ(exit.out, "");
  EXPECT_TRUE(exit.err.starts_with("couldn't load it: " + text.string())) << exit.err;
  EXPECT_TRUE(exit.err.ends_with("\n"));
  EXPECT_EQ(std::count(exit.err.begin(), exit.err.end(), '\n'), 1);
}

TEST(Scan, APlugInThatEndsTheProcessWhileListedLeavesTheReportEmpty) {
  TempDir dir;
  const auto exit = scan(make_bundle(dir, "Ends.vst3", "exits_while_listing"));
  expect_clean_exit(exit, 3);
  EXPECT_EQ(exit.out, "");
}

TEST(Scan, AClosedStandardOutputStillEndsWithStatusZeroAndTearsDown) {
  TempDir dir;
  const std::string bundle = make_bundle(dir, "Full.vst3", "full");
  const std::string fifo = dir / "reader-gone";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"descriptor 1 closed", R"("$0" scan "$1" >&-; echo "status $?" >&2)"},
      // The reader of the pipe closes its end and only then lets the helper start, so every write fails.
      {"pipe without a reader",
       R"({ read _ < "$2"; "$0" scan "$1"; echo "status $?" >&2; } | { exec 0<&-; : > "$2"; })"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CallLog log;
    const auto exit = shell(c.script, {bundle, fifo}, {log.env_entry()});
    expect_clean_exit(exit, 0);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, "status 0\n");
    const Lines calls = log.lines();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Lines(calls.end() - 3, calls.end()), (Lines{"release 0", "exit", "unload"}));
  }
}

}  // namespace
