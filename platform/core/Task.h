#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/Dispatch.h"

// Coroutine tasks bound to the main queue.
//
//   Task<int> work() { auto tracks = co_await awaitCompletion<Tracks>(...); co_return 1; }
//
// Contract:
// - Calling a task function starts it: its first step is posted to the main queue, so the
//   caller's remaining synchronous work always runs first, and tasks started one after
//   another begin in that order (FIFO with every other main-queue job).
// - co_await on a platform completion (awaitCompletion) or on another Task suspends; the
//   task resumes in a main-queue job of its own, in the order the completions arrived.
//   Fields read before a co_await must be read again after it.
// - A suspended task is owned by whatever will resume it. When that owner goes away without
//   resuming (a completion dropped uncalled, a loop destroyed with the job pending), the
//   task's frame is destroyed: its locals are released and it never runs again; tasks that
//   await it end the same way. Nothing leaks.
// - The Task object only observes the result; dropping it does not cancel the task.
// - Coroutine lambdas must not capture: captures live in the lambda object, which is gone
//   after the first suspension. Pass what the task needs as parameters (copied into the
//   frame); hold views through std::weak_ptr and end when lock() fails.

// The one owner of a suspended coroutine frame: resumes it once, or destroys it.
class CoroutineResumer {
 public:
  explicit CoroutineResumer(std::coroutine_handle<> handle) : handle_(handle) {}
  ~CoroutineResumer() {
    if (handle_) handle_.destroy();
  }
  CoroutineResumer(const CoroutineResumer&) = delete;
  CoroutineResumer& operator=(const CoroutineResumer&) = delete;

  void resume() {
    if (auto handle = std::exchange(handle_, {})) handle.resume();
  }

  // Posts the resumption of `handle` to the main queue; the job owns the frame until it runs.
  static void resumeOnMain(std::coroutine_handle<> handle) {
    auto resumer = std::make_shared<CoroutineResumer>(handle);
    DispatchQueue::main().async([resumer] { resumer->resume(); });
  }

 private:
  std::coroutine_handle<> handle_;
};

template <class T = void>
class Task;

namespace task_detail {

template <class T>
struct State {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool finished = false;
  bool abandoned = false;                // the frame was destroyed before it finished
  std::coroutine_handle<> continuation;  // the task awaiting this one, owned while set
};

template <class T>
struct PromiseBase {
  std::shared_ptr<State<T>> state = std::make_shared<State<T>>();

  PromiseBase() = default;
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  ~PromiseBase() {
    if (state->finished) return;
    state->abandoned = true;
    if (auto waiting = std::exchange(state->continuation, {})) waiting.destroy();
  }

  struct StartOnMain {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
      CoroutineResumer::resumeOnMain(handle);
    }
    void await_resume() const noexcept {}
  };
  StartOnMain initial_suspend() noexcept { return {}; }

  std::suspend_never final_suspend() noexcept {
    state->finished = true;
    if (auto waiting = std::exchange(state->continuation, {})) {
      CoroutineResumer::resumeOnMain(waiting);
    }
    return {};
  }

  void unhandled_exception() noexcept { state->error = std::current_exception(); }
};

template <class T>
struct Promise : PromiseBase<T> {
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    this->state->value.emplace(std::forward<U>(value));
  }
};

template <>
struct Promise<void> : PromiseBase<void> {
  Task<void> get_return_object();
  void return_void() { state->value.emplace(true); }
};

template <class T>
struct TaskAwaiter {
  std::shared_ptr<State<T>> state;

  bool await_ready() const noexcept { return state->finished; }
  void await_suspend(std::coroutine_handle<> handle) const {
    if (state->abandoned) {
      // The awaited task can never finish: end the awaiting task the same way.
      handle.destroy();
      return;
    }
    state->continuation = handle;
  }
  T await_resume() const {
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
  }
};

}  // namespace task_detail

template <class T>
class Task {
 public:
  using promise_type = task_detail::Promise<T>;

  // True once the task has returned or thrown.
  bool isDone() const { return state_->finished; }
  // True when the task was ended before finishing (its resumer went away).
  bool isAbandoned() const { return state_->abandoned; }
  // The outcome of a finished task: rethrows what it threw.
  decltype(auto) result() const {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return (*state_->value);
  }

  task_detail::TaskAwaiter<T> operator co_await() const { return {state_}; }

 private:
  friend struct task_detail::Promise<T>;
  explicit Task(std::shared_ptr<task_detail::State<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<task_detail::State<T>> state_;
};

template <class T>
Task<T> task_detail::Promise<T>::get_return_object() {
  return Task<T>(this->state);
}

inline Task<void> task_detail::Promise<void>::get_return_object() {
  return Task<void>(state);
}

// Suspends the task until `start` calls the completion it is handed. The completion may be
// called from any thread, at most once counts (later calls are ignored); the task resumes
// on the main queue with the value. If the completion is destroyed uncalled, the task ends
// quietly.
template <class T>
class CompletionAwaiter {
 public:
  using Completion = std::function<void(T)>;
  explicit CompletionAwaiter(std::function<void(Completion)> start) : start_(std::move(start)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // Locals only from here on: if `start` drops the completion, the frame (and this
    // awaiter) is destroyed when `resumer` goes out of scope.
    auto start = std::move(start_);
    auto resumer = std::make_shared<CoroutineResumer>(handle);
    auto claimed = std::make_shared<std::atomic<bool>>(false);
    std::optional<T>* slot = &result_;
    start([resumer, claimed, slot](T value) {
      if (claimed->exchange(true)) return;
      DispatchQueue::main().async([resumer, slot, value = std::move(value)]() mutable {
        slot->emplace(std::move(value));
        resumer->resume();
      });
    });
  }
  T await_resume() { return std::move(*result_); }

 private:
  std::function<void(Completion)> start_;
  std::optional<T> result_;
};

template <>
class CompletionAwaiter<void> {
 public:
  using Completion = std::function<void()>;
  explicit CompletionAwaiter(std::function<void(Completion)> start) : start_(std::move(start)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    auto start = std::move(start_);
    auto resumer = std::make_shared<CoroutineResumer>(handle);
    auto claimed = std::make_shared<std::atomic<bool>>(false);
    start([resumer, claimed] {
      if (claimed->exchange(true)) return;
      DispatchQueue::main().async([resumer] { resumer->resume(); });
    });
  }
  void await_resume() const noexcept {}

 private:
  std::function<void(Completion)> start_;
};

template <class T>
CompletionAwaiter<T> awaitCompletion(std::function<void(std::function<void(T)>)> start) {
  return CompletionAwaiter<T>(std::move(start));
}

inline CompletionAwaiter<void> awaitCompletion(std::function<void(std::function<void()>)> start) {
  return CompletionAwaiter<void>(std::move(start));
}

// Suspends the task for `delay` on the loop's clock.
inline CompletionAwaiter<void> awaitDelay(Duration delay) {
  return CompletionAwaiter<void>([delay](std::function<void()> done) {
    DispatchQueue::main().asyncAfter(delay, std::move(done));
  });
}
