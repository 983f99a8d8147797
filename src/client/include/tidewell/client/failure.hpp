#pragma once
// What a helper's failures look like to a parent: Failure, and Result<T>, a T or a Failure.

#include <expected>
#include <optional>
#include <string>

namespace tidewell_vsthost::client {

// Failure: why a helper could not be started or did not give what a request asked for, as a text a
// parent can show as it is. A plain value owned by the caller.
struct Failure {
  enum class Kind {
    refused,            // it answered with an error; it is still running (unless it was starting up)
    crashed,            // it died of a signal: "it crashed (segmentation fault)"
    stopped_answering,  // no answer within the deadline; it was ended
    exited,             // its output ended because it exited: "it exited with status N"
    garbled,            // it wrote something that is not the answer; it was ended
    not_started,        // no helper could be started (not found, not executable, no resources)
    bad_request,        // the request cannot be sent as asked (nothing was sent)
  };

  Kind kind = Kind::refused;
  std::string message;
  std::optional<int> exit_status;  // the status it exited with, when it exited by itself

  // True when the helper is gone: a new one must be started (Helper::restart) before the next request.
  bool helper_ended() const noexcept {
    return kind == Kind::crashed || kind == Kind::stopped_answering || kind == Kind::exited || kind == Kind::garbled;
  }
};

template <class T = void>
using Result = std::expected<T, Failure>;

}  // namespace tidewell_vsthost::client
