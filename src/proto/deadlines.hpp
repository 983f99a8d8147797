#pragma once
// What the helper promises about time. A parent's deadline on a request must be longer than the
// helper's own wait for it, or the parent ends a helper that was about to answer. Constants only.

#include <chrono>

namespace tidewell_vsthost::proto {

// Requests the main thread carries out (opening and hiding the editor, the parameter list and the
// conversions between values and text) are answered within this: past it, with an error reply
// ("its window didn't open in time", "its controller didn't answer in time"), and the work is still
// done later, in order.
inline constexpr std::chrono::seconds MAIN_THREAD_ANSWER{10};

// When its input ends, the helper closes its output at once and gives the main thread this long to
// close the editor; then it exits with status 0 whether the editor closed or not.
inline constexpr std::chrono::seconds END_GRACE{3};

}  // namespace tidewell_vsthost::proto
