// Process entry of tidewell-vst: ignore broken pipes, check the arguments, run the dispatcher.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "helper/dispatcher.hpp"
#include "proto/status.hpp"
#include "utf8/utf8.hpp"

namespace helper = tidewell_vsthost::helper;
namespace proto = tidewell_vsthost::proto;
namespace utf8 = tidewell_vsthost::utf8;

int main(int argc, char** argv) {
  // First of all: a write to a closed pipe must fail as an ordinary write error, not kill us.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (!utf8::well_formed(arg)) {
      std::fprintf(stderr, "tidewell-vst: argument %d is not valid UTF-8\n", i);
      return proto::STATUS_NOT_UTF8;
    }
    args.push_back(std::move(arg));
  }
  if (!args.empty()) args.erase(args.begin());

  // Returning from main is std::exit: stdio is flushed and the process ends with this status even
  // if other threads still run. No thread of ours needs stopping here, since the serving thread ends
  // the process itself and a failed run start-up has already torn its instance down.
  return helper::main(std::move(args));
}
