#pragma once
// Where `tidewell scan` looks for bundles: the paths it is given, or the usual VST 3 folders.

#include <filesystem>
#include <string>
#include <vector>

namespace tidewell_vsthost::tools {

// BundleSearch: the bundles found, sorted and each once, and the given paths that were not there.
// A plain value.
struct BundleSearch {
  std::vector<std::filesystem::path> bundles;
  std::vector<std::string> missing;
};

// The system's usual VST 3 folders, then each folder of VST3_PATH (colon-separated) when it is set.
// Linux: $HOME/.vst3, /usr/lib/vst3, /usr/local/lib/vst3; macOS: $HOME/Library/Audio/Plug-Ins/VST3,
// /Library/Audio/Plug-Ins/VST3.
std::vector<std::filesystem::path> default_plugin_folders();

// Each path is a bundle (its name ends in .vst3) or a folder searched for bundles at any depth, but not
// inside a bundle. Folders that cannot be read are passed over. `required`: a path that is not there
// goes to `missing` (the default folders are not required).
BundleSearch find_bundles(const std::vector<std::filesystem::path>& paths, bool required);

}  // namespace tidewell_vsthost::tools
