#include "tidewell/client/scan.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "process.hpp"
#include "helper_environment.hpp"
#include "proto/commands.hpp"
#include "proto/scan_line.hpp"
#include "tidewell/client/locate.hpp"

namespace tidewell_vsthost::client {
namespace {

// A report longer than this is not a report; of standard error only the end is kept (the reason is
// its last line, after whatever the plug-in printed).
constexpr std::size_t MAX_REPORT = 16 * 1024 * 1024;
constexpr std::size_t KEPT_ERRORS = 64 * 1024;

// How collecting a scan's output ended: at the end of both streams, at the deadline, or at too much.
enum class Collected { ended, deadline, too_long };

// Reads the scan's output and errors until both end; standard error keeps only its last KEPT_ERRORS bytes.
Collected collect(Process& scan, std::string& out, std::string& errors, Deadline until) {
  for (Fd* fd : {&scan.output(), &scan.errors()}) ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
  char buffer[65536];
  while (scan.output() || scan.errors()) {
    pollfd watched[2] = {{scan.output().get(), POLLIN, 0}, {scan.errors().get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, poll_timeout(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && Clock::now() >= until) return Collected::deadline;
    for (auto [fd, into] : {std::pair{&scan.output(), &out}, std::pair{&scan.errors(), &errors}}) {
      if (!*fd) continue;
      const ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
      if (got > 0) {
        into->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        fd->reset();
      }
    }
    if (errors.size() > KEPT_ERRORS) errors.erase(0, errors.size() - KEPT_ERRORS);
    if (out.size() > MAX_REPORT) return Collected::too_long;
  }
  return Collected::ended;
}

std::string last_line(const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const std::size_t begin = text.rfind('\n', end);
  return text.substr(begin == std::string::npos ? 0 : begin + 1, end + 1 - (begin == std::string::npos ? 0 : begin + 1));
}

Result<std::vector<EffectInfo>> effects_of(const std::string& report) {
  std::vector<EffectInfo> effects;
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    auto effect = proto::found_of(line);
    if (!effect) {
      return std::unexpected(Failure{Failure::Kind::garbled,
                                     "it wrote a line that isn't a class report: " + line.substr(0, 200), std::nullopt});
    }
    effects.push_back(std::move(*effect));
  }
  return effects;
}

}  // namespace

Result<std::vector<EffectInfo>> scan(const std::string& bundle, std::chrono::milliseconds deadline,
                                     const std::filesystem::path& helper, const Sandbox& sandbox) {
  const Deadline until = after(deadline);
  const auto program = find_helper(helper);
  if (!program) return std::unexpected(program.error());
  SpawnPlan plan;
  plan.input = Stdio::null;
  plan.errors = Stdio::pipe;
  if (auto environment = helper_environment(sandbox, false, plan); !environment) {
    return std::unexpected(Failure{Failure::Kind::not_started, environment.error(), std::nullopt});
  }
  auto process =
      Process::spawn(*program, {std::string(proto::COMMAND_SCAN), bundle}, std::move(plan));
  if (!process) {
    return std::unexpected(
        Failure{Failure::Kind::not_started, "couldn't start " + program->string() + ": " + process.error(), std::nullopt});
  }
  std::string out;
  std::string errors;
  switch (collect(*process, out, errors, until)) {
    case Collected::ended:
      break;
    case Collected::deadline:
      process->kill_and_reap();
      return std::unexpected(Failure{Failure::Kind::stopped_answering, "it stopped answering", std::nullopt});
    case Collected::too_long:
      process->kill_and_reap();
      return std::unexpected(Failure{Failure::Kind::garbled, "it wrote more than any report", std::nullopt});
  }
  const std::optional<Ending> ending = process->wait_until(until);
  if (!ending) {
    process->kill_and_reap();
    return std::unexpected(Failure{Failure::Kind::stopped_answering, "it stopped answering", std::nullopt});
  }
  if (ending->how == Ending::How::exited && ending->code == 0) return effects_of(out);
  if (ending->how == Ending::How::signaled) {
    return std::unexpected(Failure{Failure::Kind::crashed, ending->text(), std::nullopt});
  }
  // It said why on its last line of standard error ("couldn't load it: …").
  std::string reason = last_line(errors);
  if (reason.empty()) reason = ending->text();
  std::optional<int> status;
  if (ending->how == Ending::How::exited) status = ending->code;
  return std::unexpected(Failure{Failure::Kind::refused, std::move(reason), status});
}

}  // namespace tidewell_vsthost::client
