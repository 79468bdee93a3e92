#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// GLib's own declaration, so that this header does not bring GLib's in.
typedef struct _GMainContext GMainContext;  // NOLINT(modernize-use-using)

// A GLib main context of our own whose sources are dispatched on the main queue, so that
// what a GLib library reports (GIO's D-Bus replies, method calls and signals) reaches the
// component where all of its state lives, without a lock.
//
// The main thread owns the context for the pump's whole life. GLib's asynchronous calls
// report back through it when made inside withContext(). Two ways drive it:
//   - the application: watchFromThread() starts a watcher thread that only waits on the
//     context's file descriptors (the "poll" step of a GLib iteration) and posts the rest
//     of the iteration (check and dispatch) to the main queue. The main queue never waits
//     on GLib; the installed loop must accept posts from any thread;
//   - tests on the single-threaded test loop: the test calls dispatchPending(), and
//     waitForActivity() to wait a bounded time for the next report instead of sleeping.
// Make, use and destroy it on the main queue.
class MainContextPump {
 public:
  MainContextPump();
  ~MainContextPump();
  MainContextPump(const MainContextPump&) = delete;
  MainContextPump& operator=(const MainContextPump&) = delete;

  GMainContext* context() const { return context_; }

  // Runs `call` with the context as this thread's default one, so the GLib calls it makes
  // deliver their results here; then makes sure the watcher looks at the context again.
  void withContext(const std::function<void()>& call);

  // Dispatches every source ready now, including those they make ready; answers how many
  // iterations dispatched something.
  std::size_t dispatchPending();

  // Waits at most `bound` on the real clock for a source to become ready, then dispatches
  // whatever is ready; answers whether something was dispatched. For tests and tools that
  // drive the pump themselves.
  bool waitForActivity(std::chrono::milliseconds bound);

  // From now on a watcher thread waits for the context and posts its dispatching to the
  // main queue. Calling it again does nothing.
  void watchFromThread();
  // Ends the watcher (if any) and waits for it; jobs it posted still run and find the pump
  // idle. The destructor does it too.
  void stopWatching();
  bool isWatching() const { return watcher_.joinable(); }

 private:
  // GLib's poll descriptors of the current cycle and of the hand-over (kept out of this header).
  struct PollState;

  // One GLib iteration split around its poll: prepare and query on the main thread...
  void beginCycle();
  // ...poll elsewhere, then check and dispatch on the main thread with what the poll saw
  // (the cycle's descriptors with their returned events).
  bool finishCycle();
  // Gives the cycle begun on the main thread to the watcher.
  void handOver();
  void watcherLoop();

  GMainContext* context_;
  std::unique_ptr<PollState> poll_;
  bool cycleOpen_ = false;

  // What the main thread hands to the watcher and back; guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable handedOver_;
  bool stopping_ = false;
  // Written by stopWatching() to interrupt the watcher's poll.
  int interruptFds_[2] = {-1, -1};
  std::thread watcher_;
  // Lets posted jobs find out that the pump is gone.
  std::shared_ptr<MainContextPump*> self_;
};
