#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/ScriptRuntime.h"
#include "runtime/ScriptEngine.h"

struct duk_hthread;

enum class ConsoleLevel { Log, Warn, Error };
// Where the script's console lines (and the runtime log) go; one call per line.
using ConsoleWriter = std::function<void(ConsoleLevel level, const std::string& text)>;

// The JavaScript engine of the application's runtime (Duktape). It gives the script the
// prelude (Promise, timers, console and the script API, the global `Kavri`),
// evaluates the bundle and starts the registered module.
//
// Main queue only. Every entry into the script (evaluation, the start of the module, a
// timer, the delivery of events, the answer of a command) runs the promise jobs it caused
// before it returns. Events are queued as the component emits them and delivered by one
// main-queue job in emission order, so a handler that causes more events hears them after
// it returns. Commands are converted at once (a bad argument throws in the script) and
// called on the runtime's own queue; their answers come back through the main queue.
//
// The application finishes once (the `finish` callback gets its status): the script calls
// Kavri.exit(status); an uncaught error or unhandled rejection prints its message
// and stack and gives 1; after the module has started, nothing is left to wait for (no
// view, no timer, no unanswered command, no undelivered event) gives 0. After that the
// script is never entered again.
class DuktapeEngine final : public ScriptEngine {
 public:
  // An empty `console` writes log lines to stdout and warnings and errors to stderr. Unless
  // a log function is installed already, the engine installs one that writes the runtime
  // log (the component's included) to the console as "[level] message" lines.
  explicit DuktapeEngine(ConsoleWriter console = {}, std::function<void(int)> finish = {});
  ~DuktapeEngine() override;
  DuktapeEngine(const DuktapeEngine&) = delete;
  DuktapeEngine& operator=(const DuktapeEngine&) = delete;

  void setRuntime(std::weak_ptr<BundleRuntime> runtime) override { runtime_ = runtime; }
  bool evaluate(const std::string& source, const std::string& sourceURL) override;
  void runApplication(const std::string& moduleName, const std::string& initialPropsJSON,
                      long long rootViewTag) override;
  void bundleNotLoaded() override;

  // The status the application finished with; absent while it runs.
  const std::optional<int>& exitStatus() const { return exitStatus_; }
  // Whether the script still waits for something (see above).
  bool hasWork();

 private:
  struct QueuedEvent {
    ViewTag tag;
    std::string name;
    std::string payload;
  };
  friend struct DuktapeNatives;

  // Calls __kavri[function] with the arguments `push` pushes (answering their count), then
  // the promise jobs; false after an uncaught error.
  bool enter(const char* function, const std::function<int(duk_hthread*)>& push);
  bool drainJobs();
  void uncaught(const std::string& prefix);
  void finish(int status);
  void checkFinished();
  void write(ConsoleLevel level, const std::string& text) const;

  // For the natives.
  void armTimer(double id, double delayMs);
  void queueEvent(ViewTag tag, const std::string& name, const Value& body);
  void deliverEvents();
  void settleCommand(std::int64_t id, bool ok, const std::string& payload);
  std::shared_ptr<BundleRuntime> runtime() const { return runtime_.lock(); }

  duk_hthread* ctx_ = nullptr;
  ConsoleWriter console_;
  std::function<void(int)> finish_;
  std::weak_ptr<BundleRuntime> runtime_;
  // Posted closures hold this weakly and do nothing once the engine is gone.
  std::shared_ptr<DuktapeEngine*> token_;
  std::deque<QueuedEvent> events_;
  bool deliveryPosted_ = false;
  int unansweredCommands_ = 0;
  bool started_ = false;
  bool installedLog_ = false;
  bool modulesInstalled_ = false;
  std::optional<int> exitStatus_;
};
