#pragma once
// Work the serving thread needs done on the main thread (controller calls), waited for with a
// deadline: a main thread stuck in a plug-in must not stop the serving thread from answering.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/clock.hpp"
#include "platform/main_queue.hpp"
#include "platform/threads.hpp"

namespace tidewell_vsthost::platform {

// Any thread but the main one: posts `work` to the main thread and waits until it has returned its
// result or `deadline` has passed; nothing in the latter case, or when the work was dropped unrun.
// Work that runs after its waiter gave up has its result dropped, so it must own or share whatever
// it uses. On the main thread the work runs at once.
template <class Work>
std::optional<std::invoke_result_t<Work&>> call_on_main_thread(Work work, UptimeClock::time_point deadline) {
  using Result = std::invoke_result_t<Work&>;
  if (is_main_thread()) return work();
  // Slot: the one result, shared by the waiter and the posted work; whichever goes last frees it.
  struct Slot {
    std::mutex mutex;
    std::condition_variable filled;
    std::optional<Result> result;
  };
  auto slot = std::make_shared<Slot>();
  dispatch_async([slot, work = std::move(work)]() mutable {
    Result result = work();
    {
      std::lock_guard lock(slot->mutex);
      slot->result.emplace(std::move(result));
    }
    slot->filled.notify_all();
  });
  std::unique_lock lock(slot->mutex);
  slot->filled.wait_until(lock, deadline, [&] { return slot->result.has_value(); });
  return std::move(slot->result);
}

}  // namespace tidewell_vsthost::platform
