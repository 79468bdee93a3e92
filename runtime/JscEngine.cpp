/*
 * Runs the script in a JavaScriptCore context and carries work between it and the main queue.
 * Evaluation, the module's start, timers, key presses and command answers enter through one
 * wrapper, while queued events are delivered by direct calls to prelude functions. Jobs posted to
 * the main queue hold a weak token and do nothing once the engine is gone. After the start and
 * after later entries the engine checks whether work is left and, if there is none, finishes with
 * 0; an uncaught error finishes with 1. The first exit status stands and bars further entries
 * through the wrapper.
 */
#include "runtime/JscEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/core/Dispatch.h"
#include "platform/core/LeakSuppressions.h"
#include "platform/core/NotificationCenter.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JsString.h"
#include "runtime/JscNatives.h"
#include "runtime/JscValues.h"
#include "runtime/LogLine.h"
#include "runtime/PayloadText.h"
#include "runtime/ScriptPrelude.h"
#include "runtime/ScriptValueReader.h"

// The C API has no public way to hear of a promise rejected without a handler. The engine
// tracks them itself (the language's host rejection tracker) and, once its promise jobs
// have all run, calls the function given here for each rejected promise that still has no
// handler, with (promise, reason). The function is exported by the library (and by the
// device's engine) without a public declaration; the build checks that it links.
extern "C" JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef context,
                                                                       JSObjectRef function,
                                                                       JSValueRef* exception);

KAVRI_USES_LEAK_SUPPRESSIONS;

namespace {

void defaultConsole(ConsoleLevel level, const std::string& text) {
  // The mutex keeps a line and its newline together when two threads write at once; the flush
  // below puts the line out even when the stream is a pipe or file.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  FILE* stream = level == ConsoleLevel::Log ? stdout : stderr;
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// For failures the engine cannot go on from, such as a missing prelude entry point. It aborts, so
// destructors do not run and the `finish` callback is not called.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "kavri-app: script engine failure: %s\n", message.c_str());
  std::abort();
}

// Natives find their engine through the global context they run in.
std::unordered_map<JSGlobalContextRef, JscEngine*>& engines() {
  static std::unordered_map<JSGlobalContextRef, JscEngine*> map;
  return map;
}

}  // namespace

std::size_t JscEngine::liveCount() {
  return engines().size();
}

JscEngine* JscEngine::forContext(JSContextRef context) {
  // A callback gets the context of its own call, so the lookup goes through the global context,
  // which is the key. The answer is null once the engine has removed itself.
  auto it = engines().find(JSContextGetGlobalContext(context));
  return it == engines().end() ? nullptr : it->second;
}

JscEngine::JscEngine(ConsoleWriter console, std::function<void(int)> finish,
                     LogLevel lowestWritten)
    : console_(console ? std::move(console) : ConsoleWriter(defaultConsole)),
      finish_(std::move(finish)),
      lowestWritten_(lowestWritten),
      token_(std::make_shared<JscEngine*>(this)) {
  context_ = JSGlobalContextCreate(nullptr);
  if (!context_) fatal("cannot create a context");
  // Registered before the prelude is evaluated, so that a native called from it can already find
  // its engine.
  engines()[context_] = this;
  JSObjectRef global = JSContextGetGlobalObject(context_);
  typeError_ = JscValues::objectProperty(context_, global, "TypeError");
  // The collector does not see references held in this object's fields, so a value kept there is
  // protected here and unprotected in the destructor.
  JSValueProtect(context_, typeError_);
  valueReader_ = std::make_unique<ScriptValueReader>(context_, typeError_);
  enterFunction_ = JSObjectMakeFunctionWithCallback(context_, nullptr, JscNatives::runWork);
  JSValueProtect(context_, enterFunction_);
  JSValueRef exception = nullptr;
  JSGlobalContextSetUnhandledRejectionCallback(
      context_, JSObjectMakeFunctionWithCallback(context_, nullptr, JscNatives::unhandledRejection),
      &exception);
  if (exception) fatal("cannot hear of unhandled rejections");

  const JsString prelude(ScriptPrelude());
  const JsString preludeURL("prelude.js");
  // The prelude evaluates to a function. Called with the natives object, that function returns the
  // object holding the entry points, which `entry` looks up by name.
  JSValueRef made =
      JSEvaluateScript(context_, prelude.get(), nullptr, preludeURL.get(), 1, &exception);
  JSObjectRef start =
      made && JSValueIsObject(context_, made) ? JSValueToObject(context_, made, nullptr) : nullptr;
  JSObjectRef natives = start ? JscNatives::makeNatives(context_) : nullptr;
  if (natives) {
    // The typed array uses the memory of `sharedNumbers_` directly, without a copy or a
    // deallocator. The field must therefore outlast the context, which it does: the destructor's
    // body releases the context before the fields are destroyed.
    JSObjectRef shared = JSObjectMakeTypedArrayWithBytesNoCopy(
        context_, kJSTypedArrayTypeFloat64Array, sharedNumbers_.data(), sizeof sharedNumbers_,
        nullptr, nullptr, &exception);
    if (!shared) fatal("cannot share the event numbers with the script");
    JscValues::setProperty(context_, natives, "numbers", shared);
  }
  JSValueRef answered =
      start ? JSObjectCallAsFunction(context_, start, nullptr, 1,
                                     reinterpret_cast<const JSValueRef*>(&natives), &exception)
            : nullptr;
  // A failed evaluation ends here too: `start` is then null, the call is skipped and `exception`
  // still holds the first error.
  if (exception || !answered || !JSValueIsObject(context_, answered)) {
    fatal("the prelude did not run: " +
          (exception ? JscValues::stringOf(context_, exception) : std::string("no entry points")));
  }
  entries_ = JSValueToObject(context_, answered, nullptr);
  JSValueProtect(context_, entries_);
  // The two delivery functions are looked up once and kept, so delivering an event needs no search
  // by name.
  deliverFunction_ = entry("deliver");
  JSValueProtect(context_, deliverFunction_);
  deliverNumbersFunction_ = entry("deliverNumbers");
  JSValueProtect(context_, deliverNumbersFunction_);

  // The remote's presses and releases reach the script's key listeners, each in an entry
  // of its own.
  std::weak_ptr<JscEngine*> token = token_;
  // The token's address identifies the observer, so a single removeObserver in the destructor ends
  // these and the screen observer below.
  for (const auto& observed : {std::pair{UIApplicationDidReceivePressNotification, "press"},
                               std::pair{UIApplicationDidReceivePressEndNotification, "release"}}) {
    const char* entryName = observed.second;
    NotificationCenter::defaultCenter().addObserver(
        token_.get(), observed.first, nullptr,
        [token, entryName](const Notification& notification) {
          auto self = token.lock();
          const auto* type = notification.userInfoValue<std::string>("type");
          const auto* repeatCount = notification.userInfoValue<int>("repeatCount");
          // A notification without a type is dropped, while a missing repeat count is passed on as
          // 0.
          if (!self || !type) return;
          JscEngine& engine = **self;
          if (!engine.started_) return;
          engine.enterPrelude(entryName,
                              {JscValues::makeString(engine.context_, *type),
                               JSValueMakeNumber(engine.context_, repeatCount ? *repeatCount : 0)});
          engine.checkFinished();
        });
  }

  // A change of the screen's size reaches the script's screen listeners in an entry of its
  // own, once the window has taken the new size.
  NotificationCenter::defaultCenter().addObserver(token_.get(), UIScreenModeDidChangeNotification,
                                                  nullptr, [token](const Notification&) {
                                                    auto self = token.lock();
                                                    if (!self || !(*self)->started_)
                                                      return;  // the start function reads it anyway
                                                    DispatchQueue::main().async([token] {
                                                      auto self = token.lock();
                                                      // Checked again because the engine may have been
                                                      // destroyed between the notification and this job.
                                                      if (!self || !(*self)->started_) return;
                                                      (*self)->enterPrelude("screenChanged", {});
                                                      (*self)->checkFinished();
                                                    });
                                                  });

  if (logFunction()) return;  // someone (a test) already captures the log
  installedLog_ = true;
  // Captures copies of the console and the lowest level instead of the engine, so writing a log
  // line does not touch the engine's fields.
  setLogFunction([console = console_, lowest = lowestWritten_](
                     LogLevel level, const char*, unsigned, const char* format,
                     const std::string& argument) {
    // Relies on the numeric values of LogLevel rising with severity.
    if (static_cast<int>(level) < static_cast<int>(lowest)) return;
    const ConsoleLevel consoleLevel = level == LogLevel::Error     ? ConsoleLevel::Error
                                      : level == LogLevel::Warning ? ConsoleLevel::Warn
                                                                   : ConsoleLevel::Log;
    console(consoleLevel, LogLine(level, format, argument));
  });
}

JscEngine::~JscEngine() {
  // The observers and the log function go first so that they bring nothing new. Resetting the
  // token then disarms jobs already posted. The context is released last, because unprotecting
  // values still needs it.
  NotificationCenter::defaultCenter().removeObserver(token_.get());
  if (installedLog_) setLogFunction(nullptr);
  token_.reset();
  for (const auto& [key, slot] : listeners_) {
    if (slot->listener) JSValueUnprotect(context_, slot->listener);
  }
  for (const auto& [id, command] : commands_) {
    JSValueUnprotect(context_, command.resolve);
    JSValueUnprotect(context_, command.reject);
  }
  JSValueUnprotect(context_, entries_);
  JSValueUnprotect(context_, deliverFunction_);
  JSValueUnprotect(context_, deliverNumbersFunction_);
  JSValueUnprotect(context_, enterFunction_);
  JSValueUnprotect(context_, typeError_);
  // Dropped while the context it was built with still exists.
  valueReader_.reset();
  engines().erase(context_);
  JSGlobalContextRelease(context_);
}

void JscEngine::write(ConsoleLevel level, const std::string& text) const {
  console_(level, text);
}

bool JscEngine::evaluate(const std::string& source, const std::string& sourceURL) {
  assertMainQueue();
  // A problem here costs a warning; the bundle is evaluated all the same.
  if (auto problem = stacks_.load(source, sourceURL)) {
    runtimeLog(LogLevel::Warning, __FILE__, __LINE__, "%@", *problem + " (stacks name the bundle)");
  }
  if (!modulesInstalled_) {
    // Set before the call, so the modules are installed at most once even if installing them
    // fails.
    modulesInstalled_ = true;
    if (!enterPrelude("installModules", {})) return false;
  }
  return enter([&](JSContextRef context, JSValueRef* exception) {
    const JsString script(source);
    const JsString url(sourceURL);
    JSEvaluateScript(context, script.get(), nullptr, url.get(), 1, exception);
  });
}

void JscEngine::runApplication(const std::string& moduleName, const std::string& initialPropsJSON,
                               long long rootViewTag) {
  assertMainQueue();
  // Set before the entry because checkFinished does nothing without it: a module whose start
  // leaves no work behind finishes with 0 at the end of this method.
  started_ = true;
  enter([&](JSContextRef context, JSValueRef* exception) {
    const JSValueRef arguments[] = {JscValues::makeString(context, moduleName),
                                    JscValues::fromJSON(context, initialPropsJSON),
                                    JSValueMakeNumber(context, double(rootViewTag))};
    JSObjectCallAsFunction(context, entry("runApplication"), nullptr, 3, arguments, exception);
  });
  checkFinished();
}

void JscEngine::bundleNotLoaded() {
  finish(1);
}

// Runs `work` through a native function called from the script engine and tells success by the
// error counter: 0 before and 1 after gives false. It also gives false, without running the work,
// when the application has already finished. `work_` points at the caller's object and is valid
// during this call alone.
bool JscEngine::enter(const Work& work) {
  if (exitStatus_) return false;
  const int uncaughtBefore = uncaughtCount_;
  // Inside this call the work's own calls into the engine are nested: an error it throws
  // comes back before any promise job has run, and is reported first. The jobs run when
  // this outermost call returns, then the engine reports the rejections left unhandled.
  work_ = &work;
  JSValueRef ignored = nullptr;
  JSObjectCallAsFunction(context_, enterFunction_, nullptr, 0, nullptr, &ignored);
  work_ = nullptr;
  return uncaughtCount_ == uncaughtBefore;
}

bool JscEngine::enterPrelude(const char* name, std::initializer_list<JSValueRef> arguments) {
  // Capturing by reference is enough, because the work runs before enter returns and the caller's
  // temporary argument list lives until then.
  return enter([&](JSContextRef context, JSValueRef* exception) {
    JSObjectCallAsFunction(context, entry(name), nullptr, arguments.size(), arguments.begin(),
                           exception);
  });
}

JSObjectRef JscEngine::entry(const char* name) const {
  JSObjectRef function = JscValues::objectProperty(context_, entries_, name);
  if (!function) fatal(std::string("the prelude has no entry point ") + name);
  return function;
}

std::string JscEngine::describe(JSValueRef value, const char* describer) {
  JSValueRef exception = nullptr;
  JSValueRef text =
      JSObjectCallAsFunction(context_, entry(describer), nullptr, 1, &value, &exception);
  // If the describer throws or answers with something other than a string, the plain string
  // conversion is used, so a failing describer does not hide the error itself.
  if (!exception && text && JSValueIsString(context_, text))
    return JscValues::stringOf(context_, text);
  return JscValues::stringOf(context_, value);
}

void JscEngine::uncaught(const std::string& prefix, JSValueRef value, bool rejection) {
  // Counted even when silenced, because enter judges its result by this number. Two uncaught
  // errors in one entry raise it by 2, but the first alone is printed and finishes the
  // application.
  ++uncaughtCount_;
  if (silenced_) return;
  write(ConsoleLevel::Error,
        prefix + describe(value, rejection ? "describeRejection" : "describe"));
  silenced_ = true;
  events_.clear();
  finish(1);
}

void JscEngine::finish(int status) {
  // The first status wins: after finish(3) a later finish(1) changes nothing and the callback is
  // not called again.
  if (exitStatus_) return;
  exitStatus_ = status;
  if (finish_) finish_(status);
}

bool JscEngine::hasWork() {
  // Elements that can still send an event, windows and desktop controls that can send input.
  if (UIApplicationActivity::anyActive()) return true;
  // The native checks come first, and the script is asked for its pending timers when they find
  // nothing. If that call fails, it counts as no timers.
  if (!commands_.empty() || !events_.empty()) return true;
  JSValueRef exception = nullptr;
  JSValueRef timers =
      JSObjectCallAsFunction(context_, entry("pendingTimers"), nullptr, 0, nullptr, &exception);
  return !exception && timers && JSValueToNumber(context_, timers, nullptr) > 0;
}

void JscEngine::checkFinished() {
  // Without the test of `started_`, an entry made before the module starts, when nothing may be
  // pending yet, could end the application with 0.
  if (started_ && !exitStatus_ && !hasWork()) finish(0);
}

void JscEngine::armTimer(double id, double delayMs) {
  std::weak_ptr<JscEngine*> token = token_;
  // The delay arrives in milliseconds, so 1500 becomes 1.5 seconds. Nothing here cancels a timer:
  // the job still runs and hands its id to the prelude.
  DispatchQueue::main().asyncAfter(secondsToDuration(delayMs / 1000.0), [token, id] {
    auto self = token.lock();
    if (!self) return;
    JscEngine& engine = **self;
    engine.enterPrelude("fireTimer", {JSValueMakeNumber(engine.context_, id)});
    engine.checkFinished();
  });
}

std::shared_ptr<JscEngine::ListenerSlot> JscEngine::listenerSlot(ViewTag tag,
                                                                 const std::string& name) {
  // Makes an empty slot on first request. Slots are shared, so a queued event can keep its slot
  // after the map has dropped it.
  auto& slot = listeners_[{tag, name}];
  if (!slot) slot = std::make_shared<ListenerSlot>();
  return slot;
}

// Replaces the slot's listener, or removes it when `listener` is null. Replacing one listener by
// another takes one from the count and adds one, so the count stays the same.
void JscEngine::listen(ListenerSlot& slot, JSObjectRef listener) {
  if (slot.listener) {
    JSValueUnprotect(context_, slot.listener);
    --listenerCount_;
  }
  slot.listener = listener;
  if (!listener) return;
  JSValueProtect(context_, listener);
  ++listenerCount_;
}

void JscEngine::forgetListeners(ViewTag tag) {
  // The map is ordered by tag and then name, and an empty name sorts before any other, so this
  // finds the tag's first entry. For tag 7 the loop runs until an entry with a higher tag.
  auto it = listeners_.lower_bound({tag, std::string()});
  while (it != listeners_.end() && it->first.first == tag) {
    // The slot is emptied before it leaves the map, because events already queued still share it
    // and must find no listener.
    listen(*it->second, nullptr);
    it = listeners_.erase(it);
  }
}

void JscEngine::queueEvent(const std::shared_ptr<ListenerSlot>& slot, const Value& body) {
  if (exitStatus_) return;
  auto numbers = numberPayloads_.read(body);
  // A body that can be read as plain numbers is kept in that form, and its text stays empty; any
  // other body is turned into text now.
  events_.push_back(QueuedEvent{slot, numbers, numbers ? std::u16string() : payloadText(body)});
  // Three events queued before the job runs share one delivery job.
  if (deliveryPosted_) return;
  deliveryPosted_ = true;
  std::weak_ptr<JscEngine*> token = token_;
  DispatchQueue::main().async([token] {
    if (auto self = token.lock()) (*self)->deliverEvents();
  });
}

// One outermost call for each event: the prelude's entry calls the listener of the moment
// (one removed since the event was emitted hears nothing) with the payload made from its
// numbers or read from its text, reports what the listener throws at once, and the promise
// jobs it caused run when the call returns.
// The listener is an argument of that call, so the collector keeps it while it runs even if
// it removes itself.
void JscEngine::deliverEvents() {
  // Cleared before the loop, so an event queued by a listener posts another job. If this loop has
  // already taken that event, the extra job finds the queue empty and goes on to checkFinished.
  deliveryPosted_ = false;
  while (!events_.empty() && !exitStatus_) {
    // Taken out of the queue before the call, because the listener may add events while it runs.
    const QueuedEvent event = std::move(events_.front());
    events_.pop_front();
    if (!event.slot->listener) continue;
    JSValueRef escaped = nullptr;
    if (event.numbers) {
      learnShapes();
      // The shape's index goes first and the values follow: shape 2 with the values 640 and 480 is
      // written as 2, 640, 480.
      sharedNumbers_[0] = static_cast<double>(event.numbers->shape);
      std::copy_n(event.numbers->values.begin(), event.numbers->count, sharedNumbers_.begin() + 1);
      const JSValueRef listener = event.slot->listener;
      JSObjectCallAsFunction(context_, deliverNumbersFunction_, nullptr, 1, &listener, &escaped);
    } else {
      const JsString text(event.text);
      const JSValueRef arguments[] = {event.slot->listener,
                                      JSValueMakeString(context_, text.get())};
      JSObjectCallAsFunction(context_, deliverFunction_, nullptr, 2, arguments, &escaped);
    }
    if (escaped) uncaught("Uncaught ", escaped);
  }
  // After the application has finished, the remaining events are dropped undelivered.
  if (exitStatus_) events_.clear();
  checkFinished();
}

// The script learns each shape of number payloads once, before its first delivery.
void JscEngine::learnShapes() {
  // Shapes are announced in index order and the index itself is not passed, so this order must be
  // kept. The counter moves on even if the call throws.
  while (shapesLearnt_ < numberPayloads_.shapeCount()) {
    const Value keys(numberPayloads_.keys(shapesLearnt_++));
    const JSValueRef argument = JscValues::fromJSON(context_, JscValues::dump(keys));
    JSValueRef ignored = nullptr;
    JSObjectCallAsFunction(context_, entry("learnShape"), nullptr, 1, &argument, &ignored);
  }
}

std::int64_t JscEngine::keepCommand(JSObjectRef resolve, JSObjectRef reject, std::string command,
                                    std::string site) {
  // Both functions must survive until the answer comes, possibly much later; settleCommand or the
  // destructor releases them.
  JSValueProtect(context_, resolve);
  JSValueProtect(context_, reject);
  const std::int64_t id = nextCommandId_++;
  commands_.emplace(id, PendingCommand{resolve, reject, std::move(command), std::move(site)});
  return id;
}

void JscEngine::settleCommand(std::int64_t id, bool ok, const std::string& payload) {
  auto it = commands_.find(id);
  // A second answer for the same id finds nothing and is ignored.
  if (it == commands_.end()) return;
  PendingCommand command = std::move(it->second);
  // Removed before the script is entered, because the code waiting for the promise may send new
  // commands and so change the map.
  commands_.erase(it);
  command.unanswered.reset();  // answered: the check below must not count it
  enter([&](JSContextRef context, JSValueRef* exception) {
    if (ok) {
      JSValueRef value = JscValues::fromJSON(context, payload);
      JSObjectCallAsFunction(context, command.resolve, nullptr, 1, &value, exception);
      return;
    }
    // A rejection is an Error with the component's code and, when the platform gave one,
    // its error (domain, code and descriptions). The prelude remembers the command and
    // where the script sent it.
    const Value answer = Value::parse(payload, nullptr, /*allow_exceptions=*/false);
    const std::string message = answer.is_object() && answer.value("message", Value()).is_string()
                                    ? answer["message"].get<std::string>()
                                    : std::string();
    JSValueRef text = JscValues::makeString(context, message);
    JSObjectRef error = JSObjectMakeError(context, 1, &text, exception);
    if (*exception) return;
    if (answer.is_object() && answer.contains("code")) {
      JscValues::setProperty(context, error, "code",
                             JscValues::fromJSON(context, JscValues::dump(answer["code"])));
    }
    if (answer.is_object() && answer.contains("error")) {
      JscValues::setProperty(context, error, "error",
                             JscValues::fromJSON(context, JscValues::dump(answer["error"])));
    }
    const JSValueRef sent[] = {error, JscValues::makeString(context, command.command),
                               JscValues::makeString(context, command.site)};
    // Called before the rejection, so the command and its site are on record by the time a handler
    // or an unhandled-rejection report looks at the error.
    JSObjectCallAsFunction(context, entry("rememberCommand"), nullptr, 3, sent, exception);
    if (*exception) return;
    JSValueRef reason = error;
    JSObjectCallAsFunction(context, command.reject, nullptr, 1, &reason, exception);
  });
  // Done outside the work, because enter skips the work once the application has finished and the
  // two functions must be released then as well.
  JSValueUnprotect(context_, command.resolve);
  JSValueUnprotect(context_, command.reject);
  checkFinished();
}
