// tidewell-parent-demo: plays the parent application for `tidewell-vst run`. Starts the helper, reads
// its ready frame, sends a few blocks of a sine wave, fetches the plug-in's state and, with --editor,
// opens the plug-in's window and reports change notices for a while. Prints what it sees.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Handed to posix_spawn so that the helper inherits this process's environment.
extern char** environ;

namespace {

// One message in either direction. On the wire it is a tag byte, a 32-bit little-endian payload
// length, then the payload.
struct Frame {
  std::uint8_t tag = 0;
  std::vector<std::uint8_t> payload;
};

// A pipe may accept only part of the data, so the loop goes on from the first unwritten byte.
bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Collects exactly `size` bytes however the pipe splits them. End of stream counts as failure,
// even after some bytes have arrived. A size of zero succeeds without reading.
bool read_all(int fd, void* data, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Lowest byte first, whatever the machine's order: 512 becomes 0, 2, 0, 0.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Needs four readable bytes. Each byte is widened to 32 bits unsigned before its shift, so a top
// byte of 128 or more does not overflow a signed int.
std::uint32_t get_u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool send(int fd, std::uint8_t tag, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes{tag};
  put_u32(bytes, static_cast<std::uint32_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return write_all(fd, bytes.data(), bytes.size());
}

// Waits up to `ms` for a frame; false on time-out or end of stream.
bool receive(int fd, Frame& frame, int ms) {
  // `ms` limits only the wait for the first bytes; the rest of the frame is then read without a
  // limit. On a time-out the frame keeps its earlier contents, which the callers' later tag checks
  // see.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return false;
  std::uint8_t header[5];
  if (!read_all(fd, header, 5)) return false;
  frame.tag = header[0];
  frame.payload.assign(get_u32(header + 1), 0);
  return read_all(fd, frame.payload.data(), frame.payload.size());
}

// Builds a block payload: the cookie, then the left channel whole, then the right, not
// interleaved. For 512 samples that is 4 + 2 * 512 * 4 = 4100 bytes. Both channels carry the same
// sine, in the machine's own float format.
std::vector<std::uint8_t> sine_block(std::uint32_t cookie, std::size_t n, double phase) {
  std::vector<std::uint8_t> payload;
  put_u32(payload, cookie);
  std::vector<float> channel(n);
  for (std::size_t i = 0; i < n; ++i) channel[i] = static_cast<float>(0.5 * std::sin(phase + 0.05 * static_cast<double>(i)));
  for (int c = 0; c < 2; ++c) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(channel.data());
    payload.insert(payload.end(), bytes, bytes + n * sizeof(float));
  }
  return payload;
}

float peak(const std::vector<std::uint8_t>& block_payload) {
  float top = 0;
  // Starts after the 4-byte cookie and takes both channels together. Bytes too few for a whole
  // float at the end are left out.
  for (std::size_t at = 4; at + 4 <= block_payload.size(); at += 4) {
    float v;
    // Copied out because the byte buffer makes no promise of float alignment.
    std::memcpy(&v, block_payload.data() + at, 4);
    top = std::max(top, std::fabs(v));
  }
  return top;
}

void describe(const Frame& f) {
  const std::string text(f.payload.begin(), f.payload.end());
  // These are the reply tags. The same number can mean a block in one direction and its reply in
  // the other, as tag 1 does.
  switch (f.tag) {
    case 1: std::printf("  block reply: cookie %u, peak %.3f\n", get_u32(f.payload.data()), static_cast<double>(peak(f.payload))); break;
    case 3: std::printf("  state: %zu bytes (component %u bytes)\n", f.payload.size(), get_u32(f.payload.data())); break;
    case 7: std::printf("  error: %s\n", text.c_str()); break;
    case 8: std::printf("  done\n"); break;
    case 9: std::printf("  change notice: the plug-in reported a change\n"); break;
    default: std::printf("  frame with tag %u, %zu bytes\n", f.tag, f.payload.size()); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tidewell-parent-demo <tidewell-vst> <bundle> <class id> [--editor seconds]\n");
    return 2;
  }
  // The argument count is tested first, so argv[4] and argv[5] are read only when present. Zero
  // skips the editor part.
  const int editor_seconds = (argc >= 6 && std::string(argv[4]) == "--editor") ? std::atoi(argv[5]) : 0;

  int to_child[2], from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper reads requests on standard input and answers on standard output; its standard error
  // stays shared with this program.
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  // Without this the helper would hold a write end of its own input and could never see it end.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  std::string rate = "48000", block = "512";
  char* child_argv[] = {argv[1], const_cast<char*>("run"), argv[2], argv[3], rate.data(), block.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[1], &actions, nullptr, child_argv, environ) != 0) {
    std::perror("spawn");
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The parent has closed its copies of the helper's ends, so a read here ends when the helper
  // exits instead of waiting for a writer that is this process itself.
  const int out = to_child[1], in = from_child[0];

  Frame f;
  if (!receive(in, f, 10000)) {
    std::fprintf(stderr, "no first frame from the helper\n");
    return 1;
  }
  // The ready frame must come first: a 32-bit latency, then the name filling the rest of the
  // payload without a terminator.
  if (f.tag == 6) {
    std::printf("ready: latency %u samples, name \"%s\"\n", get_u32(f.payload.data()),
                std::string(f.payload.begin() + 4, f.payload.end()).c_str());
  } else {
    describe(f);
    return 1;
  }

  std::printf("three blocks of 512 samples, input peak 0.500:\n");
  for (std::uint32_t cookie = 1; cookie <= 3; ++cookie) {
    send(out, 1, sine_block(cookie, 512, cookie));
    // A change notice may arrive ahead of the reply, so notices are printed and the wait goes on
    // until another frame comes.
    while (receive(in, f, 5000)) {
      describe(f);
      if (f.tag != 9) break;
    }
  }
  std::printf("state request:\n");
  send(out, 3, {});
  if (receive(in, f, 5000)) describe(f);

  // The example effect's component state is "TWG1" and two doubles (gain, pan): restore it with the
  // gain at 0.75 (-6 dB) and hear the difference in the next block.
  if (f.tag == 3 && f.payload.size() >= 4 + 20 && get_u32(f.payload.data()) >= 20 &&
      std::memcmp(f.payload.data() + 4, "TWG1", 4) == 0) {
    std::vector<std::uint8_t> state = f.payload;
    const double gain = 0.75;
    // The payload opens with the 4-byte component size and the 4-byte "TWG1", so gain fills bytes
    // 8 to 15 and pan 16 to 23. The rest goes back unchanged.
    std::memcpy(state.data() + 8, &gain, sizeof gain);
    std::printf("set_state with the gain at -6 dB:\n");
    send(out, 2, state);
    if (receive(in, f, 5000)) describe(f);
    send(out, 1, sine_block(4, 512, 4));
    if (receive(in, f, 5000)) describe(f);
  }

  if (editor_seconds > 0) {
    std::printf("open_editor:\n");
    send(out, 4, {});
    if (receive(in, f, 15000)) describe(f);
    std::printf("serving blocks for %d s; move the control in the window:\n", editor_seconds);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(editor_seconds);
    std::uint32_t cookie = 100;
    while (std::chrono::steady_clock::now() < until) {
      // The phase stays 0, so every block has the same input and a different output peak comes
      // from the plug-in's side.
      send(out, 1, sine_block(cookie++, 512, 0));
      if (!receive(in, f, 5000)) break;
      // A separate frame keeps the block reply in `f` for the peak below and for the last report.
      Frame notice;
      // A change notice, when there is one, follows the block reply at once.
      if (receive(in, notice, 20) && notice.tag == 9) {
        describe(notice);
        std::printf("  output peak now %.3f; state request after the notice:\n", static_cast<double>(peak(f.payload)));
        send(out, 3, {});
        Frame state;
        if (receive(in, state, 5000)) describe(state);
      }
      ::usleep(100000);
    }
    std::printf("last block:\n");
    describe(f);
  }

  ::close(out);
  // Closing the pipe has ended the helper's input; waitpid then waits for its exit, without a
  // limit, and collects its status.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Prints -1 when a signal ended the helper, as there is no exit code then.
  std::printf("helper exited with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
