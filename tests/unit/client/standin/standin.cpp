// client_standin: plays tidewell-vst for the client library's tests. `run <behaviour> …` and
// `scan <behaviour>` act out one behaviour each (see the tables below); blocks whose first left
// sample is a command value act on it. Speaks frames through the helper's own codec.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "proto/frame.hpp"
#include "unit/client/standin/commands.hpp"

namespace proto = tidewell_vsthost::proto;

namespace {

// Loops because a read from a pipe may give fewer bytes than asked for. End of input and a read
// error both return false, and a partly read item is lost. A size of zero succeeds without
// reading, which is how a request with no payload passes.
bool read_exact(void* into, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(into);
  while (size > 0) {
    const ssize_t got = ::read(0, at, size);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// When write reports failure the process ends with status 0, so no caller has to check for it.
void write_exact(const void* from, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(from);
  while (size > 0) {
    const ssize_t put = ::write(1, at, size);
    if (put <= 0) std::exit(0);
    at += put;
    size -= static_cast<std::size_t>(put);
  }
}

// The header carries the payload's length and goes out in a write of its own, so the reader has to
// put a frame together from several reads.
void send(std::uint8_t tag, std::span<const std::uint8_t> payload = {}) {
  const auto header = proto::header_bytes(tag, static_cast<std::uint32_t>(payload.size()));
  write_exact(header.data(), header.size());
  if (!payload.empty()) write_exact(payload.data(), payload.size());
}

void send_text(std::uint8_t tag, std::string_view text) {
  send(tag, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Restoring the default action first keeps a SIGSEGV handler already in place from turning the
// death into an ordinary exit. The abort is reached only if raise returns, as it does while the
// signal is blocked.
[[noreturn]] void crash() {
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
  std::abort();
}

[[noreturn]] void hang() {
  std::this_thread::sleep_for(std::chrono::seconds(60));
  std::exit(0);
}

// The descriptors open in this process, "0,1,2".
std::string open_descriptors() {
  std::string list;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  while (const dirent* entry = ::readdir(dir)) {
    // Leaves out "." and ".." and the descriptor that opendir itself opened. With 0, 1 and 2 open,
    // the directory takes 3 and the list still reads "0,1,2".
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == ::dirfd(dir)) continue;
    list += (list.empty() ? "" : ",") + std::string(entry->d_name);
  }
  ::closedir(dir);
  return list;
}

// Serves requests like the helper: blocks come back with left doubled and right negated.
int serve(std::string_view behaviour, std::size_t max_block) {
  // Kept in encoded form, so a state request sends these bytes as they are.
  std::vector<std::uint8_t> state = proto::state_bytes(std::vector<std::uint8_t>{'s', 'i'}, std::vector<std::uint8_t>{'c'});
  bool first = true;
  for (;;) {
    std::array<std::uint8_t, proto::HEADER_SIZE> header_bytes{};
    // End of input between two frames is the ordinary way out. Input that ends inside a payload
    // gives status 0 as well.
    if (!read_exact(header_bytes.data(), header_bytes.size())) return 0;
    const proto::Header header = proto::header_of(header_bytes);
    proto::Payload payload(header.length);
    // The payload is read before the tag is looked at, so an unknown request still leaves the
    // stream at the next header.
    if (!read_exact(payload.bytes().data(), payload.size())) return 0;
    // The first request gets tag 42 whatever it asked for. The exchange has to run for each
    // request, so it stands left of the &&; later requests are served as usual.
    if (std::exchange(first, false) && behaviour == "garbage") {
      send(42);
      continue;
    }
    switch (header.tag) {
      case proto::request::BLOCK: {
        auto block = proto::block_of(payload);
        // A block of exactly max_block samples passes. With a limit of 512, one of 513 is refused
        // with the same text as a malformed one.
        if (!block || block->left.size() > max_block) {
          send_text(proto::reply::ERROR, "not a block");
          break;
        }
        // Copied before the samples are doubled, because the cookie and the change notice below
        // still depend on it. An empty block counts as 0, which is no command.
        const float command = block->left.empty() ? 0.0f : block->left[0];
        if (command == standin::CRASH) crash();
        if (command == standin::EXIT) std::exit(standin::EXIT_STATUS);
        if (command == standin::HANG) hang();
        if (command == standin::REFUSE) {
          send_text(proto::reply::ERROR, "it said 1 to a block");
          break;
        }
        for (float& sample : block->left) sample *= 2.0f;
        for (float& sample : block->right) sample = -sample;
        // Only the cookie is off, 8 for a request with 7, so the reply is otherwise a proper one.
        const std::uint32_t cookie = command == standin::WRONG_COOKIE ? block->cookie + 1 : block->cookie;
        send(proto::reply::BLOCK, proto::block_bytes(cookie, block->left, block->right));
        if (command == standin::EDIT) send(proto::reply::CHANGE_NOTICE);
        break;
      }
      case proto::request::STATE:
        send(proto::reply::STATE, state);
        break;
      case proto::request::SET_STATE:
        // Decoding serves only as a check. The bytes are kept as received, so a later state
        // request gives back exactly what was set.
        if (!proto::state_of(payload.bytes())) {
          send_text(proto::reply::ERROR, "not a state");
          break;
        }
        state.assign(payload.bytes().begin(), payload.bytes().end());
        send(proto::reply::DONE);
        break;
      case proto::request::OPEN_EDITOR:
      case proto::request::HIDE_EDITOR:
        // Sleeps in the one serving loop, so requests sent meanwhile wait in the pipe.
        if (behaviour == "slow-editor") std::this_thread::sleep_for(standin::EDITOR_DELAY);
        send(proto::reply::DONE);
        break;
      default:
        send_text(proto::reply::ERROR, "an unknown request");
    }
  }
}

// run <behaviour> <class id> <rate> <max block>
int run(std::string_view behaviour, std::string_view rate, std::string_view max_block) {
  if (behaviour == "refuse") {
    send_text(proto::reply::ERROR, "it wouldn't make that effect");
    return 1;
  }
  if (behaviour == "exit") return standin::EXIT_STATUS;
  if (behaviour == "crash") crash();
  if (behaviour.starts_with("signal-")) {
    // Dies of the numbered signal, with its default action.
    const int number = std::atoi(std::string(behaviour.substr(7)).c_str());
    // "signal-9" gives number 9. Status 3 is returned only when the raised signal did not end the
    // process.
    std::signal(number, SIG_DFL);
    std::raise(number);
    return 3;
  }
  if (behaviour == "silent") hang();
  // A well-formed frame of the wrong kind, after which the process stays alive, so neither an exit
  // nor end of output gives the mistake away.
  if (behaviour == "not-ready") {
    send(proto::reply::DONE);
    hang();
  }
  // The name in the ready frame doubles as a way to report back: with "args", a rate of 48000 and
  // a limit of 512 arrive as "48000 512".
  std::string name = "Stand-in";
  if (behaviour == "fds") name = open_descriptors();
  if (behaviour == "args") name = std::string(rate) + " " + std::string(max_block);
  send(proto::reply::READY, proto::ready_bytes(standin::LATENCY, name));
  if (behaviour == "deaf") hang();
  if (behaviour == "gone") return 0;  // ready, then gone without reading a request
  return serve(behaviour, std::strtoul(std::string(max_block).c_str(), nullptr, 10));
}

// scan <behaviour>
int scan(std::string_view behaviour) {
  if (behaviour == "two") {
    std::fputs("a plug-in's chatter\n", stderr);
    std::puts(R"({"path":"two","cid":"00000000000000000000000000000001","name":"One","vendor":"V","kinds":"Fx"})");
    std::puts(R"({"path":"two","cid":"00000000000000000000000000000002","name":"Two \"2\"","vendor":"","kinds":"Fx|Delay"})");
    return 0;
  }
  if (behaviour == "none") return 0;
  if (behaviour == "refuse") {
    // The reason is the last line, after the chatter; the scan test expects that line alone as the
    // message.
    std::fputs("a plug-in's chatter\ncouldn't load it: no such file\n", stderr);
    return 1;
  }
  if (behaviour == "garbage") {
    std::puts("this is not a report");
    return 0;
  }
  if (behaviour == "missing-field") {
    // Valid JSON without vendor and kinds, and status 0, so only the line's content can make the
    // scan fail.
    std::puts(R"({"path":"x","cid":"00000000000000000000000000000001","name":"One"})");
    return 0;
  }
  if (behaviour == "crash") crash();
  if (behaviour == "hang") hang();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // The class id in args[2] must be present but is not used.
  if (args.size() >= 5 && args[0] == "run") return run(args[1], args[3], args[4]);
  if (args.size() >= 2 && args[0] == "scan") return scan(args[1]);
  std::fputs("usage: client_standin run <behaviour> <class id> <rate> <max block> | scan <behaviour>\n", stderr);
  return 2;
}
