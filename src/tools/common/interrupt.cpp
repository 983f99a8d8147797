#include "tools/common/interrupt.hpp"

#include <csignal>
#include <initializer_list>

namespace tidewell_vsthost::tools {
namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void note_signal(int signal) { caught = signal; }

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

bool interrupted() noexcept { return caught != 0; }

int interrupted_status() noexcept { return 128 + caught; }

}  // namespace tidewell_vsthost::tools
