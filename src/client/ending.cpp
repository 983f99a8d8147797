#include "ending.hpp"

#include <sys/wait.h>

#include <cctype>
#include <cstring>

namespace tidewell_vsthost::client {

Ending Ending::of_wait_status(int status) noexcept {
  if (WIFEXITED(status)) return {How::exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {How::signaled, WTERMSIG(status)};
  return {};
}

std::string Ending::text() const {
  switch (how) {
    case How::exited:
      return "it exited with status " + std::to_string(code);
    case How::signaled: {
      // The C library's own description ("Segmentation fault"), in the lower case of the sentence.
      const char* description = ::sigdescr_np(code);
      std::string name = description != nullptr ? description : "signal " + std::to_string(code);
      if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
      return "it crashed (" + name + ")";
    }
    case How::unknown:
      break;
  }
  return "it ended";
}

}  // namespace tidewell_vsthost::client
