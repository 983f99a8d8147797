#include "tools/scan/scan_pool.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "tools/common/interrupt.hpp"

namespace tidewell_vsthost::tools {
namespace {

// JoinedThreads: the scan's worker threads, joined when it goes (what std::jthread does, which Apple's
// C++ library lacks before macOS 11). Owns the threads; a local of scan_all.
struct JoinedThreads {
  JoinedThreads() = default;
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;
  ~JoinedThreads() {
    for (std::thread& thread : threads) thread.join();
  }
  std::vector<std::thread> threads;
};

}  // namespace

std::string reason_text(const client::Failure& failure) {
  if (failure.kind == client::Failure::Kind::stopped_answering) return "timed out";
  return failure.message;
}

std::vector<ScanOutcome> scan_all(const std::vector<std::filesystem::path>& bundles, const ScanPlan& plan) {
  std::vector<ScanOutcome> outcomes(bundles.size());
  std::atomic<std::size_t> next{0};
  // Each worker takes the next bundle not yet taken; each writes only its own bundles' outcomes.
  const auto work = [&] {
    for (std::size_t at = next++; at < bundles.size(); at = next++) {
      ScanOutcome& outcome = outcomes[at];
      outcome.bundle = bundles[at];
      if (interrupted()) {
        outcome.classes = std::unexpected(std::string("not scanned (interrupted)"));
        outcome.transient = true;
        continue;
      }
      auto found = client::scan(bundles[at].string(), plan.deadline, plan.helper, plan.sandbox);
      if (found) {
        outcome.classes = std::move(*found);
      } else {
        outcome.classes = std::unexpected(reason_text(found.error()));
        outcome.transient = found.error().kind == client::Failure::Kind::not_started;
      }
    }
  };
  const std::size_t workers = std::clamp<std::size_t>(plan.jobs, 1, std::max<std::size_t>(bundles.size(), 1));
  {
    JoinedThreads joined;
    for (std::size_t i = 1; i < workers; ++i) joined.threads.emplace_back(work);
    work();
  }  // the threads are joined here
  return outcomes;
}

}  // namespace tidewell_vsthost::tools
