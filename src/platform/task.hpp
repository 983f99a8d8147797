#pragma once
// Work handed from one thread to another: posted to the main queue, or the body of a new thread. Our
// own move-only callable, since the C++ library Macs build with lacks C++23's move-only function wrapper.

#include <concepts>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tidewell_vsthost::platform {

// Task: any move-only callable that takes nothing (a result it returns is dropped), type-erased.
// Owns the callable and what it captured, in place when small, else on the heap; its holder owns it.
class Task {
 public:
  // Any thread: a Task is made, moved and dropped by whichever thread holds it, one at a time.
  Task() noexcept = default;

  // Converting, as std::function is: a lambda goes wherever a Task is taken. A null function pointer
  // makes an empty task.
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Task> && std::move_constructible<std::decay_t<F>> &&
             std::invocable<std::decay_t<F>&>)
  Task(F&& f) {
    using Stored = std::decay_t<F>;
    if constexpr (std::is_pointer_v<std::remove_cvref_t<F>>) {  // (a function itself is never null)
      if (f == nullptr) return;
    }
    if constexpr (fits_in_place<Stored>) {
      ::new (static_cast<void*>(storage_)) Stored(std::forward<F>(f));
      ops_ = &InPlace<Stored>::OPS;
    } else {
      ::new (static_cast<void*>(storage_)) Stored*(new Stored(std::forward<F>(f)));
      ops_ = &OnHeap<Stored>::OPS;
    }
  }

  // Moving leaves the source empty.
  Task(Task&& other) noexcept { take(other); }
  Task& operator=(Task&& other) noexcept {
    Task taken(std::move(other));  // first, so that a self-move or a callable owning `other` stays sound
    reset();
    take(taken);
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }

  // The holder's thread: runs the callable (it may run again). Calling an empty task is the caller's
  // fault: the process ends with a line on standard error rather than jumping through null.
  void operator()() {
    if (ops_ == nullptr) called_empty();
    ops_->call(storage_);
  }

 private:
  // Ops: what a Task does with the callable it holds, as plain functions. One constant table per
  // stored type and place, owned by no one.
  struct Ops {
    void (*call)(void* storage);
    void (*relocate)(void* from, void* to) noexcept;  // `from` is left with nothing to destroy
    void (*destroy)(void* storage) noexcept;
  };

  static constexpr std::size_t IN_PLACE_BYTES = 4 * sizeof(void*);
  template <class F>
  static constexpr bool fits_in_place = sizeof(F) <= IN_PLACE_BYTES && alignof(F) <= alignof(std::max_align_t) &&
                                        std::is_nothrow_move_constructible_v<F>;

  // InPlace<F>: the table of a callable kept in the Task's own storage (small, and moved without
  // throwing). Owns nothing; the Task owns the callable it placed there.
  template <class F>
  struct InPlace {
    static F& held(void* storage) noexcept { return *std::launder(static_cast<F*>(storage)); }
    static void call(void* storage) { (void)std::invoke(held(storage)); }
    static void relocate(void* from, void* to) noexcept {
      ::new (to) F(std::move(held(from)));
      held(from).~F();
    }
    static void destroy(void* storage) noexcept { held(storage).~F(); }
    static constexpr Ops OPS{&call, &relocate, &destroy};
  };

  // OnHeap<F>: the table of a callable kept on the heap, the Task's storage holding its pointer.
  // Owns nothing; the Task owns the callable through that pointer.
  template <class F>
  struct OnHeap {
    static F*& held(void* storage) noexcept { return *std::launder(static_cast<F**>(storage)); }
    static void call(void* storage) { (void)std::invoke(*held(storage)); }
    static void relocate(void* from, void* to) noexcept { ::new (to) F*(held(from)); }
    static void destroy(void* storage) noexcept { delete held(storage); }
    static constexpr Ops OPS{&call, &relocate, &destroy};
  };

  void take(Task& other) noexcept {
    ops_ = std::exchange(other.ops_, nullptr);
    if (ops_ != nullptr) ops_->relocate(other.storage_, storage_);
  }

  void reset() noexcept {
    if (ops_ != nullptr) std::exchange(ops_, nullptr)->destroy(storage_);
  }

  [[noreturn]] static void called_empty() noexcept {
    std::fputs("platform::Task: an empty task was called\n", stderr);
    std::abort();
  }

  alignas(std::max_align_t) std::byte storage_[IN_PLACE_BYTES];
  const Ops* ops_ = nullptr;
};

}  // namespace tidewell_vsthost::platform
