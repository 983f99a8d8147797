#pragma once
// Preset files: an effect's state with a small header naming the class it belongs to, and the bare
// state files (exactly the helper's state reply) that are read as well.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tidewell/client/state.hpp"

namespace tidewell_vsthost::tools {

// A preset starts with these bytes, then a version (u32, little-endian, PRESET_VERSION), the class id
// (32 upper-case hex digits) and the state. A bare state starts with its component length instead,
// which would have to be over 1.3 GB to spell the magic.
inline constexpr std::string_view PRESET_MAGIC = "TWPRESET";
inline constexpr std::uint32_t PRESET_VERSION = 1;

// StateFile: what a preset or a bare state file holds: the state, and the class for a preset.
// A plain value.
struct StateFile {
  std::optional<std::string> cid;  // the class the preset was made with; none for a bare state
  client::State state;
};

// The bytes of a preset of `cid` (32 hex digits) holding `state`.
std::string preset_bytes(const std::string& cid, const client::State& state);

// Reads a preset or a bare state; the reason, naming the file, when it is neither or cannot be read.
std::expected<StateFile, std::string> read_state_file(const std::filesystem::path& path);

// True when a preset of class `preset_cid` may be given to class `cid` (the same id, in any letter case).
bool same_class(const std::string& preset_cid, const std::string& cid);

// The state in `path` for the effect of class `cid`, called `label` in messages: a bare state, or a
// preset of that class. The reason, naming the file, otherwise.
std::expected<client::State, std::string> state_for(const std::string& path, const std::string& cid,
                                                    const std::string& label);

}  // namespace tidewell_vsthost::tools
