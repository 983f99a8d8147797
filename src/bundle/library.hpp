#pragma once
// Where a VST 3 bundle keeps its library: the one rule that the helper (which loads the library) and
// the parent side (whose scan cache watches it) both follow. Plain functions of paths and the file
// system, callable on any thread; no std::filesystem, which the helper's oldest macOS lacks.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tidewell_vsthost::bundle {

// The systems whose bundles this tree knows, by the folder their libraries sit in.
enum class System { linux_x86_64, linux_arm64, macos };

// Layout: a system's library folder inside a bundle, and what follows the bundle's stem in its
// library's name. A plain value.
struct Layout {
  std::string_view folder;  // e.g. "Contents/x86_64-linux"
  std::string_view suffix;  // ".so" on Linux, nothing on macOS
};

Layout layout_of(System system) noexcept;

// The system this program was compiled for: a library loads only into a process of its own
// instruction set (on macOS both processors share Contents/MacOS, whose file is universal).
System this_system() noexcept;

// The bundle's name without its last extension ("My.Delay.vst3" -> "My.Delay"), ignoring repeated and
// trailing separators and "." components; nothing when the path has no name or it is "..".
std::optional<std::string> stem_of(std::string_view bundle_path);

// Among the names of the regular files in a library folder: `<stem><suffix>` when it is there, else
// the first in byte order (the same file on every machine whatever order the folder lists); nothing
// when there is none.
std::optional<std::string> chosen_file(std::string_view stem, std::string_view suffix,
                                       std::span<const std::string> regular_files);

// <bundle>/<folder>/<chosen file> in that layout (links followed to tell files from folders), keeping
// the bundle path as given; nothing when the bundle has no library there.
std::optional<std::string> library_of(std::string_view bundle_path, Layout layout = layout_of(this_system()));

}  // namespace tidewell_vsthost::bundle
