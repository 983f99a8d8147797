// tidewell_deadline_bench: does a live parent get its blocks back in time while the machine is busy?
// A parent thread at SCHED_FIFO, paced by clock_nanosleep, sends one block per period (64 and 128
// samples at 48 kHz) through the client library to a helper hosting the effect, and times each reply,
// while ordinary busy processes (started and ended here) keep every processor loaded. Each size runs
// without and with TIDEWELL_REALTIME. Prints a table: blocks, replies later than half a period, the
// median, p99, p99.9 and worst round trip, and the allocations the client made on the parent's thread.
// Beside each series a watch thread per processor, at the highest real-time priority, wakes every
// 250 µs and records when it woke late: the machine's own stalls, which no process can avoid. "Less
// stalls" takes from each round trip the time within it during which at least one processor stood
// still (as the watch saw it: a stall is noticed from the first wake-up it delays, so up to 250 µs of
// it may be missed); what is left is the helper's and the client's part.
// A benchmark: it asserts nothing. Where this process may not take real-time priority it says so and
// skips (status 0).
//
//   tidewell_deadline_bench HELPER BUNDLE CLASS_ID [--seconds S] [--priority P] [--busy N]
//                           [--sizes 128,64] [--helper ordinary|realtime|both] [--count N]
//     --seconds   each series' length (default 600: ten minutes each)
//     --helper    which series for each size: the helper ordinary, with TIDEWELL_REALTIME, or both (default)
//     --priority  the parent thread's SCHED_FIFO priority, and the helper's when asked (default 70)
//     --busy      busy processes (default: two per processor)
//     --count N   no load, no pacing, no real time: N blocks on the main thread, then the allocations
//                 per block (client_syscalls.sh runs this under strace for the system calls)

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tidewell/client.hpp>

// Allocations made on the calling thread, counted for the block path.
namespace {
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace client = tidewell_vsthost::client;
constexpr std::uint32_t RATE = 48000;

struct Settings {
  std::string helper;
  std::string bundle;
  std::string cid;
  double seconds = 600;
  int priority = 70;
  int busy = 0;
  std::vector<std::uint32_t> sizes{128, 64};
  std::vector<bool> modes{false, true};  // the helper ordinary, then with TIDEWELL_REALTIME
  std::optional<long> count;
};

[[noreturn]] void usage() {
  std::fputs("usage: tidewell_deadline_bench HELPER BUNDLE CLASS_ID [--seconds S] [--priority P] [--busy N] "
             "[--sizes 128,64] [--helper ordinary|realtime|both] [--count N]\n",
             stderr);
  std::exit(2);
}

Settings settings_of(int argc, char** argv) {
  if (argc < 4) usage();
  Settings s;
  s.helper = argv[1];
  s.bundle = argv[2];
  s.cid = argv[3];
  s.busy = 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--seconds") {
      s.seconds = std::atof(value);
    } else if (flag == "--priority") {
      s.priority = std::atoi(value);
    } else if (flag == "--busy") {
      s.busy = std::atoi(value);
    } else if (flag == "--helper") {
      const std::string mode = value;
      if (mode == "ordinary") {
        s.modes = {false};
      } else if (mode == "realtime") {
        s.modes = {true};
      } else if (mode != "both") {
        usage();
      }
    } else if (flag == "--count") {
      s.count = std::atol(value);
    } else if (flag == "--sizes") {
      s.sizes.clear();
      for (const char* p = value; *p != '\0';) {
        char* end = nullptr;
        s.sizes.push_back(static_cast<std::uint32_t>(std::strtoul(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != '\0') usage();
      }
    } else {
      usage();
    }
  }
  if ((argc - 4) % 2 != 0 || s.seconds <= 0 || s.sizes.empty()) usage();
  return s;
}

// BusyLoad: ordinary processes that only spin, one per slot, killed and reaped when it goes (and
// killed by the kernel if this program dies first). Owned by one series.
class BusyLoad {
 public:
  explicit BusyLoad(int processes) {
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;
  ~BusyLoad() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

using Ns = std::int64_t;

Ns now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return Ns{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void sleep_until(Ns at) {
  const timespec t{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// Stall: a span in which a processor did not run the highest-priority thread waiting for it.
struct Stall {
  Ns due = 0;
  Ns woke = 0;
};

// MachineWatch: one thread per processor this process may use, pinned there at the highest
// SCHED_FIFO priority, waking every INTERVAL and recording each wake-up later than NOTICED as a
// stall. Storage is reserved up front so the watch neither allocates nor faults while it runs.
// Started and stopped by the series' thread; read after stop().
class MachineWatch {
 public:
  static constexpr Ns INTERVAL = 250'000;
  static constexpr Ns NOTICED = 100'000;
  static constexpr std::size_t CAPACITY = 1 << 20;

  MachineWatch() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &cpus)) processors_.push_back(std::make_unique<Processor>(cpu));
    }
    for (auto& p : processors_) p->thread = std::thread([this, &p = *p] { watch(p); });
  }
  MachineWatch(const MachineWatch&) = delete;
  MachineWatch& operator=(const MachineWatch&) = delete;
  ~MachineWatch() { stop(); }

  void stop() {
    stopping_.store(true);
    for (auto& p : processors_) {
      if (p->thread.joinable()) p->thread.join();
    }
  }

  // After stop(): the stalls of each processor, in time order.
  [[nodiscard]] const auto& processors() const { return processors_; }
  [[nodiscard]] std::string failure() const {
    for (const auto& p : processors_) {
      if (!p->failure.empty()) return p->failure;
    }
    return {};
  }

  struct Processor {
    explicit Processor(int which) : cpu(which) {
      // Written once so its pages are in before the watch starts.
      stalls.resize(CAPACITY);
      stalls.clear();
    }
    int cpu;
    std::thread thread;
    std::vector<Stall> stalls;
    std::size_t wakes = 0;
    std::size_t dropped = 0;
    std::string failure;
  };

 private:
  void watch(Processor& p) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(p.cpu, &one);
    const sched_param param{.sched_priority = ::sched_get_priority_max(SCHED_FIFO)};
    if (const int error = pthread_setaffinity_np(pthread_self(), sizeof one, &one); error != 0) {
      p.failure = std::string("a watch thread cannot be pinned: ") + std::strerror(error);
      return;
    }
    if (const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); error != 0) {
      p.failure = std::string("a watch thread cannot take SCHED_FIFO: ") + std::strerror(error);
      return;
    }
    Ns due = now_ns() + INTERVAL;
    while (!stopping_.load(std::memory_order_relaxed)) {
      sleep_until(due);
      const Ns woke = now_ns();
      ++p.wakes;
      const Ns late = woke - due;
      if (late > NOTICED) {
        if (p.stalls.size() < p.stalls.capacity()) {
          p.stalls.push_back({due, woke});
        } else {
          ++p.dropped;
        }
      }
      due += INTERVAL;
      while (due < woke) due += INTERVAL;
    }
  }

  std::vector<std::unique_ptr<Processor>> processors_;
  std::atomic<bool> stopping_{false};
};

// Block: when one request left and its reply was back.
struct Block {
  Ns sent = 0;
  Ns back = 0;
};

// Series: what one run measured. A plain value.
struct Series {
  std::uint32_t samples = 0;
  bool realtime = false;
  std::vector<Block> blocks;
  std::size_t allocations = 0;
  std::string failure;
  // What the watch saw in the same span: every processor's stalls, and its wake-ups.
  std::vector<std::vector<Stall>> stalls;
  std::size_t watch_wakes = 0;
  std::size_t watch_dropped = 0;
};

// The parent's audio thread: SCHED_FIFO, one block per period for `seconds`, each round trip timed.
void play(client::Helper& helper, const Settings& s, Series& series) {
  const Ns period = Ns{series.samples} * 1'000'000'000 / RATE;
  const auto blocks = static_cast<std::size_t>(s.seconds * RATE / series.samples);
  const std::size_t warm_up = 200;
  std::vector<float> left(series.samples, 0.25f), right(series.samples, -0.25f);
  series.blocks.reserve(blocks);
  Ns next = now_ns() + period;
  for (std::size_t i = 0; i < warm_up + blocks; ++i) {
    sleep_until(next);
    next += period;
    const std::size_t before = allocations;
    const Ns sent = now_ns();
    auto done = helper.send_block(left, right);
    auto reply = done ? helper.receive_block() : client::Result<client::BlockView>(std::unexpected(done.error()));
    const Ns back = now_ns();
    if (!reply) {
      series.failure = reply.error().message;
      return;
    }
    if (i < warm_up) continue;
    series.allocations += allocations - before;
    series.blocks.push_back({sent, back});
    // An overrun skips the periods it took, as an audio callback's would.
    while (next < back) next += period;
  }
}

std::optional<client::Helper> start(const Settings& s, std::uint32_t samples, bool realtime, std::string& failure) {
  client::Options options;
  options.helper = s.helper;
  options.rate = RATE;
  options.max_block = samples;
  if (realtime) options.realtime = s.priority;
  auto helper = client::Helper::start(s.bundle, s.cid, options);
  if (!helper) {
    failure = helper.error().message;
    return std::nullopt;
  }
  return std::move(*helper);
}

// A series: the helper started from this (ordinary) thread, so that it inherits no real-time policy;
// the load started; the blocks played from a SCHED_FIFO thread.
Series run_series(const Settings& s, std::uint32_t samples, bool realtime) {
  Series series{samples, realtime, {}, 0, {}, {}, 0, 0};
  auto helper = start(s, samples, realtime, series.failure);
  if (!helper) return series;
  {
    const BusyLoad load(s.busy);
    MachineWatch watch;
    std::thread parent([&] {
      const sched_param param{.sched_priority = s.priority};
      if (const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); error != 0) {
        series.failure = std::string("the parent thread cannot take SCHED_FIFO: ") + std::strerror(error);
        return;
      }
      play(*helper, s, series);
    });
    parent.join();
    watch.stop();
    if (series.failure.empty()) series.failure = watch.failure();
    for (const auto& p : watch.processors()) {
      series.stalls.push_back(p->stalls);
      series.watch_wakes += p->wakes;
      series.watch_dropped += p->dropped;
    }
  }
  (void)helper->close();
  return series;
}

double ms(Ns ns) { return static_cast<double>(ns) / 1e6; }

Ns quantile(const std::vector<Ns>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

// How long, within [from, to], at least one processor stood still.
Ns stalled_within(const std::vector<std::vector<Stall>>& processors, Ns from, Ns to) {
  std::vector<Stall> within;
  for (const auto& stalls : processors) {
    // The first stall that ends after `from`; stalls of one processor do not overlap.
    auto it = std::partition_point(stalls.begin(), stalls.end(), [&](const Stall& x) { return x.woke <= from; });
    for (; it != stalls.end() && it->due < to; ++it) within.push_back({std::max(it->due, from), std::min(it->woke, to)});
  }
  std::sort(within.begin(), within.end(), [](const Stall& x, const Stall& y) { return x.due < y.due; });
  Ns total = 0;
  Ns covered = from;
  for (const Stall& x : within) {
    const Ns start = std::max(x.due, covered);
    if (x.woke > start) {
      total += x.woke - start;
      covered = x.woke;
    }
  }
  return total;
}

void report(const Series& series) {
  const char* mode = series.realtime ? "TIDEWELL_REALTIME" : "ordinary";
  if (!series.failure.empty()) {
    std::printf("| %u | %s | failed: %s |\n", series.samples, mode, series.failure.c_str());
    return;
  }
  const Ns period = Ns{series.samples} * 1'000'000'000 / RATE;
  std::vector<Ns> sorted;
  std::vector<Ns> ours;  // each round trip less the time a processor stood still within it
  sorted.reserve(series.blocks.size());
  ours.reserve(series.blocks.size());
  std::size_t late = 0;
  std::size_t unexplained = 0;
  for (const Block& b : series.blocks) {
    const Ns round_trip = b.back - b.sent;
    sorted.push_back(round_trip);
    // Only a slow round trip is worth the search; a fast one has no stall to take off.
    const Ns less = round_trip > period / 4 ? round_trip - stalled_within(series.stalls, b.sent, b.back) : round_trip;
    ours.push_back(less);
    late += round_trip > period / 2 ? 1 : 0;
    unexplained += less > period / 2 ? 1 : 0;
  }
  std::sort(sorted.begin(), sorted.end());
  std::sort(ours.begin(), ours.end());
  std::printf("| %u | %s | %zu | %zu (%.2f %%) | %zu | %.3f | %.3f | %.3f | %.3f | %.3f | %zu |\n", series.samples,
              mode, sorted.size(), late, 100.0 * static_cast<double>(late) / static_cast<double>(sorted.size()),
              unexplained, ms(quantile(sorted, 0.5)), ms(quantile(sorted, 0.99)), ms(quantile(sorted, 0.999)),
              ms(quantile(ours, 0.999)), ms(sorted.back()), series.allocations);
  std::fflush(stdout);
}

// The machine alone in a series' span: how often, and how long, a processor stood still.
void report_machine(const Series& series) {
  if (!series.failure.empty()) return;
  const Ns period = Ns{series.samples} * 1'000'000'000 / RATE;
  std::size_t quarter = 0;
  std::size_t half = 0;
  Ns worst = 0;
  for (const auto& stalls : series.stalls) {
    for (const Stall& x : stalls) {
      const Ns length = x.woke - x.due;
      quarter += length > period / 4 ? 1 : 0;
      half += length > period / 2 ? 1 : 0;
      worst = std::max(worst, length);
    }
  }
  std::printf("| %u | %s | %zu | %zu | %zu | %.3f |%s\n", series.samples,
              series.realtime ? "TIDEWELL_REALTIME" : "ordinary", series.watch_wakes, quarter, half, ms(worst),
              series.watch_dropped != 0 ? " (some stalls not kept)" : "");
}

// --count: N blocks on this thread, the allocations per block; nothing else runs.
int count_blocks(const Settings& s, long blocks) {
  const std::uint32_t samples = s.sizes.front();
  std::string failure;
  auto helper = start(s, samples, false, failure);
  if (!helper) {
    std::fprintf(stderr, "tidewell_deadline_bench: %s\n", failure.c_str());
    return 1;
  }
  std::vector<float> left(samples, 0.25f), right(samples, -0.25f);
  // The first block sizes the client's buffers; it is not counted.
  if (!helper->send_block(left, right) || !helper->receive_block()) return 1;
  const std::size_t before = allocations;
  for (long i = 0; i < blocks; ++i) {
    if (!helper->send_block(left, right) || !helper->receive_block()) return 1;
  }
  std::printf("%ld blocks of %u samples: %zu allocations in the client's block path\n", blocks, samples,
              allocations - before);
  (void)helper->close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings s = settings_of(argc, argv);
  if (s.count) return count_blocks(s, *s.count);
  {
    bool allowed = false;
    std::thread([&] {
      const sched_param param{.sched_priority = s.priority};
      allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    if (!allowed) {
      std::puts("tidewell_deadline_bench: this process may not take real-time priority (SCHED_FIFO): skipped");
      return 0;
    }
  }
  std::printf("%.0f s per series, %d busy processes on %u processors, parent at SCHED_FIFO %d, late: over half a "
              "period\n\n",
              s.seconds, s.busy, std::thread::hardware_concurrency(), s.priority);
  std::puts("| Samples | Helper | Blocks | Late | Late less stalls | Median ms | p99 ms | p99.9 ms | "
            "p99.9 less stalls ms | Worst ms | Allocations |");
  std::puts("|---|---|---|---|---|---|---|---|---|---|---|");
  std::fflush(stdout);
  std::vector<Series> done;
  for (const std::uint32_t samples : s.sizes) {
    for (const bool realtime : s.modes) {
      done.push_back(run_series(s, samples, realtime));
      report(done.back());
    }
  }
  std::puts("\nThe machine in the same spans: wake-ups of the watch threads (one per processor, every 250 us, "
            "the highest priority), and those later than a quarter and half a period\n");
  std::puts("| Samples | Helper | Wake-ups | Later than a quarter period | Later than half a period | Worst ms |");
  std::puts("|---|---|---|---|---|---|");
  for (const Series& series : done) report_machine(series);
  return 0;
}
