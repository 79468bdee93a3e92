#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/ScriptRuntime.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/core/SerialQueue.h"
#include "runtime/ConsoleWriter.h"
#include "runtime/NumberPayloads.h"
#include "runtime/ScriptEngine.h"
#include "runtime/StackMapper.h"

class ScriptValueReader;

// The JavaScript engine of the application's runtime (JavaScriptCore, through its C API).
// It gives the script the prelude (timers, console and the script API, the global
// `Kavri`), evaluates the bundle and starts the registered module. Promise, its jobs and
// `async` functions are the engine's own.
//
// Main queue only. Every entry into the script (evaluation, the start of the module, a
// timer, the delivery of an event, the answer of a command) is one outermost call into
// the engine, which runs the promise jobs it caused before it returns. Events are queued
// as the component emits them and delivered by one main-queue job in emission order, so a
// handler that causes more events hears them after it returns. Commands are converted at
// once (a bad argument throws in the script) and called in the order sent on the
// runtime's own queue; their answers come back through the main queue.
//
// The application finishes once (the `finish` callback gets its status): the script calls
// Kavri.exit(status); an uncaught error or a rejection without a handler once the promise
// jobs have run prints its message and stack and gives 1; after the module has started,
// nothing can call the script any more (no timer, no unanswered command, no undelivered
// event, no application activity: no element that can still send an event, no window or
// desktop control that can send input) gives 0. After that the script is never entered
// again, and after an uncaught error the promise jobs still queued run without reaching the
// runtime or the console.
class JscEngine final : public ScriptEngine {
 public:
  // An empty `console` writes log lines to stdout and warnings and errors to stderr. Unless
  // a log function is installed already, the engine installs one that writes the runtime
  // log (the component's included) to the console as "[level] message" lines, leaving out
  // the lines below `lowestWritten` (the media libraries' own lines are trace).
  explicit JscEngine(ConsoleWriter console = {}, std::function<void(int)> finish = {},
                     LogLevel lowestWritten = LogLevel::Trace);
  ~JscEngine() override;
  JscEngine(const JscEngine&) = delete;
  JscEngine& operator=(const JscEngine&) = delete;

  void setRuntime(std::weak_ptr<BundleRuntime> runtime) override { runtime_ = runtime; }
  bool evaluate(const std::string& source, const std::string& sourceURL) override;
  void runApplication(const std::string& moduleName, const std::string& initialPropsJSON,
                      long long rootViewTag) override;
  void bundleNotLoaded() override;

  // The status the application finished with; absent while it runs.
  const std::optional<int>& exitStatus() const { return exitStatus_; }
  // Whether the script still waits for something (see above).
  bool hasWork();
  // Script values the native side keeps alive (listeners, callbacks of unanswered
  // commands); each one is protected from the collector until it is dropped.
  std::size_t keptValues() const { return listenerCount_ + 2 * commands_.size(); }
  // Engines alive in the process (each holds one context of the engine).
  static std::size_t liveCount();

 private:
  friend struct JscNatives;
  // The engine whose global context `context` belongs to; null once it is gone.
  static JscEngine* forContext(JSContextRef context);
  // Where the listener of one event of one element is: the event callback and the events
  // it queued hold it, so that delivery finds the listener of the moment without a search.
  // Empty while the script does not listen (a listener removed, or its element gone).
  struct ListenerSlot {
    JSObjectRef listener = nullptr;
  };
  // An event to deliver: its payload as numbers (see NumberPayloads) or as JSON text.
  struct QueuedEvent {
    std::shared_ptr<ListenerSlot> slot;
    std::optional<NumberPayloads::Numbers> numbers;
    std::u16string text;
  };
  // The two functions that settle the promise of an unanswered command, the command
  // ("VideoManager.getCurrentPosition") and the place in the script that sent it
  // ("app.js:12:5", empty when unknown), which its rejection carries. An unanswered command
  // keeps the application running: its answer will call the script.
  struct PendingCommand {
    JSObjectRef resolve;
    JSObjectRef reject;
    std::string command;
    std::string site;
    std::shared_ptr<UIApplicationActivity> unanswered = std::make_shared<UIApplicationActivity>();
  };
  using Work = std::function<void(JSContextRef context, JSValueRef* exception)>;

  // Runs `work` inside one outermost call into the engine: an error it throws is reported
  // at once, then the promise jobs run. False when the script has finished already, or
  // when this entry ended in an uncaught error or unhandled rejection.
  bool enter(const Work& work);
  // Calls the prelude's entry point `name` with `arguments`.
  bool enterPrelude(const char* name, std::initializer_list<JSValueRef> arguments);
  JSObjectRef entry(const char* name) const;
  // `rejection`: the value is the reason of an unhandled rejection (a command's rejection
  // names its code, the command and where the script sent it).
  void uncaught(const std::string& prefix, JSValueRef value, bool rejection = false);
  std::string describe(JSValueRef value, const char* describer = "describe");
  void finish(int status);
  void checkFinished();
  void write(ConsoleLevel level, const std::string& text) const;

  // For the natives.
  void armTimer(double id, double delayMs);
  // The slot of `name` on the element `tag`, made on first use; the same slot for as long
  // as the element lives, whichever listener it holds.
  std::shared_ptr<ListenerSlot> listenerSlot(ViewTag tag, const std::string& name);
  void listen(ListenerSlot& slot, JSObjectRef listener);
  void forgetListeners(ViewTag tag);
  void queueEvent(const std::shared_ptr<ListenerSlot>& slot, const Value& body);
  void deliverEvents();
  void learnShapes();
  std::int64_t keepCommand(JSObjectRef resolve, JSObjectRef reject, std::string command,
                           std::string site);
  void settleCommand(std::int64_t id, bool ok, const std::string& payload);
  std::shared_ptr<BundleRuntime> runtime() const { return runtime_.lock(); }

  JSGlobalContextRef context_ = nullptr;
  // The prelude's entry points, the function every entry runs inside, the engine's own
  // TypeError (the script may replace the global one).
  JSObjectRef entries_ = nullptr;
  JSObjectRef enterFunction_ = nullptr;
  JSObjectRef typeError_ = nullptr;
  // Reads the script's values within the bridge's limits.
  std::unique_ptr<ScriptValueReader> valueReader_;
  // The prelude's entries that call a listener with an event's payload, given as text or
  // as numbers in the buffer shared with the script: the shape, then the values.
  JSObjectRef deliverFunction_ = nullptr;
  JSObjectRef deliverNumbersFunction_ = nullptr;
  NumberPayloads numberPayloads_;
  // The source maps of the bundles evaluated, for the stacks the script reads and prints.
  StackMapper stacks_;
  std::size_t shapesLearnt_ = 0;
  std::array<double, 1 + NumberPayloads::kMaxValues> sharedNumbers_{};
  const Work* work_ = nullptr;

  ConsoleWriter console_;
  std::function<void(int)> finish_;
  LogLevel lowestWritten_;
  std::weak_ptr<BundleRuntime> runtime_;
  // The runtime's own queue for commands: one after another, in the order the script sent
  // them, off the main queue.
  SerialQueue commandQueue_{"kavri.runtime.commands"};
  // Posted closures hold this weakly and do nothing once the engine is gone.
  std::shared_ptr<JscEngine*> token_;
  std::map<std::pair<ViewTag, std::string>, std::shared_ptr<ListenerSlot>> listeners_;
  std::size_t listenerCount_ = 0;
  std::map<std::int64_t, PendingCommand> commands_;
  std::int64_t nextCommandId_ = 1;
  std::deque<QueuedEvent> events_;
  bool deliveryPosted_ = false;
  bool started_ = false;
  bool installedLog_ = false;
  bool modulesInstalled_ = false;
  // Set by the first uncaught error: nothing the script does reaches the runtime after it.
  bool silenced_ = false;
  int uncaughtCount_ = 0;
  std::optional<int> exitStatus_;
};
