// Preset and bare state files: a preset keeps its class (in upper case) and its state, a bare state is
// read without a class, a preset is given only to its own class, and every damaged file is refused
// with a reason naming it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bundle.hpp"
#include "tools/common/preset.hpp"
#include "unit/tools/files.hpp"

namespace {

using namespace tidewell_vsthost;
namespace fs = std::filesystem;
using test_support::TempDir;
using tools_test::write_file;

const std::string LOWER_CID = "0123456789abcdef0123456789abcdef";
const std::string UPPER_CID = "0123456789ABCDEF0123456789ABCDEF";

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A well-formed state: the component's length (u32, little-endian), the component, the controller's.
const client::State STATE = client::State::of(std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{9, 8});

TEST(Preset, KeepsItsClassInUpperCaseAndItsStateAfterAHeaderOfFixedLayout) {
  TempDir dir;
  const std::string bytes = tools::preset_bytes(LOWER_CID, STATE);
  // Files outlive the program that wrote them: magic, version 1 little-endian, the id, then the state.
  EXPECT_EQ(bytes, std::string("TWPRESET") + std::string("\x01\x00\x00\x00", 4) + UPPER_CID + text_of(STATE.bytes()));

  // A header written in lower case (by hand, say) is read in upper case all the same.
  const std::string lower_header = std::string("TWPRESET") + std::string("\x01\x00\x00\x00", 4) + LOWER_CID;
  for (const std::string& file : {bytes, lower_header + text_of(STATE.bytes())}) {
    const auto read = tools::read_state_file(write_file(dir.path() / "a.preset", file));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->cid, UPPER_CID);
    EXPECT_EQ(read->state, STATE);
  }
}

TEST(Preset, BareStateIsReadAsItIsWithoutAClass) {
  TempDir dir;
  const client::State empty_parts = client::State::of({}, {});
  for (const client::State& state : {STATE, empty_parts}) {
    SCOPED_TRACE(state.bytes().size());
    const auto read = tools::read_state_file(write_file(dir.path() / "bare.state", text_of(state.bytes())));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_FALSE(read->cid.has_value());
    EXPECT_EQ(read->state, state);
  }
}

TEST(Preset, GoesOnlyToItsOwnClassInAnyLetterCase) {
  TempDir dir;
  const auto read = tools::read_state_file(write_file(dir.path() / "a.preset", tools::preset_bytes(LOWER_CID, STATE)));
  ASSERT_TRUE(read.has_value() && read->cid.has_value());
  EXPECT_TRUE(tools::same_class(*read->cid, LOWER_CID));
  EXPECT_TRUE(tools::same_class(*read->cid, UPPER_CID));
  EXPECT_FALSE(tools::same_class(*read->cid, "0123456789ABCDEF0123456789ABCDEE")) << "one digit apart";
  EXPECT_FALSE(tools::same_class(*read->cid, UPPER_CID.substr(0, 31)));
}

TEST(Preset, DamagedFilesAreRefusedNamingTheFile) {
  TempDir dir;
  const std::string magic = "TWPRESET";
  const std::string version_1("\x01\x00\x00\x00", 4);
  const std::string state = text_of(STATE.bytes());
  const std::string not_a_state = "\x03\x00\x00\x00\x01";  // a component of 3 bytes with only 1 there
  const std::string no_state = "doesn't hold a state (a component length, that many bytes, then the controller's)";
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;  // after the file's path
  } cases[] = {
      {"magic only", magic, "is a preset cut short"},
      {"class id cut short", magic + version_1 + UPPER_CID.substr(0, 31), "is a preset cut short"},
      {"version 2", magic + std::string("\x02\x00\x00\x00", 4) + UPPER_CID + state,
       "is a preset of version 2, which this tidewell doesn't read (it reads version 1)"},
      {"version 1 big-endian", magic + std::string("\x00\x00\x00\x01", 4) + UPPER_CID + state,
       "is a preset of version 16777216, which this tidewell doesn't read (it reads version 1)"},
      {"class id not hex", magic + version_1 + "0123456789ABCDEF0123456789ABCDEG" + state, "is a preset without a class id"},
      {"preset without a state", magic + version_1 + UPPER_CID, no_state},
      {"preset with a damaged state", magic + version_1 + UPPER_CID + not_a_state, no_state},
      {"empty file", "", no_state},
      {"shorter than a length", std::string("\x01\x00", 2), no_state},
      {"bare state cut short", not_a_state, no_state},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(dir.path() / "damaged", c.bytes);
    const auto read = tools::read_state_file(path);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), path + " " + c.reason);
  }

  // Neither a missing file nor a folder in its place ends the program: both are a reason.
  fs::create_directory(dir.path() / "folder");
  for (const fs::path& unreadable : {dir.path() / "missing", dir.path() / "folder"}) {
    SCOPED_TRACE(unreadable);
    const auto read = tools::read_state_file(unreadable);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "can't read the state file " + unreadable.string());
  }
}

}  // namespace
