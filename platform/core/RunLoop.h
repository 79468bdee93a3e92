#pragma once

#include <chrono>
#include <functional>

// Time on the loop's monotonic clock, measured from the loop's start.
using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
using WallTime = std::chrono::system_clock::time_point;
using Job = std::function<void()>;

// A duration from a number of seconds (rounded to the nanosecond; negative and NaN give zero).
Duration secondsToDuration(double seconds);
double durationToSeconds(Duration d);

// What the dispatch queues run on. Exactly one loop is installed at a time: the test
// loop in tests, the application run loop in the app. The loop owns the main queue
// (FIFO; delayed jobs fire in time order, FIFO among equal times) and the background
// queue (jobs that must not touch component state).
class RunLoop {
 public:
  virtual ~RunLoop() = default;

  virtual void post(Job job) = 0;
  virtual void postAfter(Duration delay, Job job) = 0;
  virtual void postBackground(Job job) = 0;

  // Monotonic time of this loop (virtual in tests).
  virtual TimePoint now() const = 0;
  // Calendar time of this loop (in tests a fixed start moved by the virtual clock).
  virtual WallTime wallNow() const = 0;
  // True on the thread that runs the main queue.
  virtual bool isMainThread() const = 0;

  // The installed loop; aborts with a clear message when none is installed.
  static RunLoop& current();
  static bool hasCurrent();

  // Hands `job` to the installed loop, from any thread: to its main queue after `delay`, or
  // to its background queue. A loop is not uninstalled while a job is being handed to it.
  // Once a loop has ended (the application is ending, a test is over) and no other is
  // installed, the job is dropped on the caller's thread and false is answered: a library's
  // thread may still report in the instant the application goes. Aborts, as current() does,
  // when no loop was ever installed.
  enum class Queue { Main, Background };
  static bool postToCurrent(Queue queue, Duration delay, Job job);

 protected:
  static void install(RunLoop* loop);
  static void uninstall(RunLoop* loop);
};

// Debug check placed at the top of every main-only entry point; compiled out in release.
#ifdef NDEBUG
#define assertMainQueue() ((void)0)
#else
void assertMainQueueImpl(const char* file, int line);
#define assertMainQueue() assertMainQueueImpl(__FILE__, __LINE__)
#endif
