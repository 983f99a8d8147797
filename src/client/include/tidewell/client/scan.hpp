#pragma once
// Scanning a bundle: the effect classes `tidewell-vst scan` lists, or why it listed none.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tidewell/client/failure.hpp"
#include "tidewell/client/sandbox.hpp"
#include "tidewell/proto/effect_info.hpp"

namespace tidewell_vsthost::client {

// EffectInfo: one audio effect class a bundle offers, as the helper's scan line describes it (its
// `cid` is the class id for Helper::start). A plain value.
using tidewell_vsthost::EffectInfo;

// Runs `tidewell-vst scan <bundle>` (the helper at `helper`, or found as find_helper does) and waits
// up to `deadline` for it to finish; past it the scan is ended: "it stopped answering". A failed load
// gives the helper's own reason ("couldn't load it: …"). The helper enters `sandbox` first.
// Caller's thread.
Result<std::vector<EffectInfo>> scan(const std::string& bundle, std::chrono::milliseconds deadline,
                                     const std::filesystem::path& helper = {}, const Sandbox& sandbox = {});

}  // namespace tidewell_vsthost::client
