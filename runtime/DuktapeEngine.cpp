/*
 * Runs the application's script inside a Duktape heap and connects it to the native runtime in
 * both directions. The script calls out through the `__native` functions, which find their engine
 * through a pointer in the heap's global stash and pass the work on to the runtime or the engine.
 * Native code calls in through enter(), which invokes a function of the prelude's `__kavri` object
 * and then drains the promise jobs. Timers, events and command answers arrive as main-queue jobs
 * holding a weak token, so they do nothing after the engine is destroyed. When such a job ends,
 * checkFinished() decides whether the application still has something to wait for.
 */
#include "runtime/DuktapeEngine.h"

#include <duktape.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/core/Dispatch.h"
#include "runtime/BundleRuntime.h"
#include "runtime/LogLine.h"
#include "runtime/ScriptPrelude.h"

// Duktape reports script errors by longjmp. Natives therefore finish every piece of C++
// work (and destroy its objects) before they throw: they leave the message on the value
// stack and throw after the scope that built it has ended.

namespace {

// Text that is not valid UTF-8 gets replacement characters instead of making dump() throw an
// exception.
constexpr auto kDumpReplacing = Value::error_handler_t::replace;

std::string dumpValue(const Value& value) {
  return value.dump(-1, ' ', false, kDumpReplacing);
}

// The lock keeps a line and its newline together when two threads write at once. The flush puts
// the line out at once, even if the process aborts right after it.
void defaultConsole(ConsoleLevel level, const std::string& text) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  FILE* stream = level == ConsoleLevel::Log ? stdout : stderr;
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// Duktape does not allow a fatal handler to return, hence the abort. The constructor also calls it
// directly when the heap or the prelude cannot be set up.
void fatal(void*, const char* message) {
  std::fprintf(stderr, "kavri-app: script engine failure: %s\n", message ? message : "?");
  std::abort();
}

// The message and stack of the error at `index` (or the thrown value as text).
std::string describeError(duk_context* ctx, duk_idx_t index) {
  // A relative index such as -1 would point at the "stack" string as soon as that is pushed, so it
  // is made absolute first.
  index = duk_normalize_index(ctx, index);
  std::string text;
  if (duk_is_error(ctx, index)) {
    duk_get_prop_string(ctx, index, "stack");
    if (duk_is_string(ctx, -1)) text = duk_get_string(ctx, -1);
    duk_pop(ctx);
  }
  // Covers thrown values that are not errors, such as throw "x", which gives "x". The value at
  // `index` is itself replaced by its string form.
  if (text.empty()) text = duk_safe_to_string(ctx, index);
  return text;
}

// The constructor stores the pointer before the prelude runs, so natives can rely on it. Both
// pushed values are popped again, which leaves the caller's argument indices as they were.
DuktapeEngine& engineOf(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, "engine");
  auto* engine = static_cast<DuktapeEngine*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return *engine;
}

// There is no coercion: an argument that is not a string, such as the number 5, gives an empty
// text.
std::string stringArg(duk_context* ctx, duk_idx_t index) {
  const char* text = duk_get_string(ctx, index);
  return text ? text : "";
}

// The view tag at `index`; a number no tag can be (not finite, or beyond the range of
// tags) names no view rather than being cut down to one that might.
ViewTag tagArg(duk_context* ctx, duk_idx_t index) {
  const double tag = duk_get_number(ctx, index);
  constexpr double kBeyondTags = 9.2e18;
  // The check has to come before the cast, because converting a double outside the integer's range
  // is undefined behaviour. An argument that is not a number reads as NaN and ends here too.
  if (!std::isfinite(tag) || std::fabs(tag) >= kBeyondTags) {
    return std::numeric_limits<ViewTag>::min();
  }
  return static_cast<ViewTag>(tag);
}

// Parses the {"v": value} text the prelude sends; absent when it does not parse.
std::optional<Value> decodeWrapped(const std::string& text) {
  try {
    Value wrapper = Value::parse(text);
    if (!wrapper.is_object()) return std::nullopt;
    // The wrapper tells a missing value from unreadable text: {"v":3} gives 3 and {} gives null,
    // while [1] or an empty text gives nothing.
    return wrapper.contains("v") ? wrapper["v"] : Value(nullptr);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// The functions of the hidden global `__native`. Each one answers DUK_RET_* or throws the
// TypeError whose message it left on the stack (see the note at the top).
struct DuktapeNatives {
  // Despite its name it does not throw. It pushes the error object and answers 1, or answers 0
  // without touching the stack when there is no error. The caller keeps that as `failed` and calls
  // duk_throw only after its inner block has closed, when the error is still on top of the stack.
  // The "%s" keeps percent signs in the message from being read as formats.
  static duk_ret_t throwLeft(duk_context* ctx, const std::optional<std::string>& error) {
    if (!error) return 0;
    duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "%s", error->c_str());
    return 1;
  }

  static duk_ret_t print(duk_context* ctx) {
    {
      const std::string name = stringArg(ctx, 0);
      // A name other than "warn" and "error" is written as an ordinary log line.
      const ConsoleLevel consoleLevel = name == "warn"    ? ConsoleLevel::Warn
                                        : name == "error" ? ConsoleLevel::Error
                                                          : ConsoleLevel::Log;
      engineOf(ctx).write(consoleLevel, stringArg(ctx, 1));
    }
    return 0;
  }

  static duk_ret_t setTimer(duk_context* ctx) {
    engineOf(ctx).armTimer(duk_get_number(ctx, 0), duk_get_number(ctx, 1));
    return 0;
  }

  static duk_ret_t createView(duk_context* ctx) {
    bool failed = false;
    double tag = 0;
    {
      auto runtime = engineOf(ctx).runtime();
      const std::string element = stringArg(ctx, 0);
      std::optional<ViewTag> made;
      // `made` stays empty both when the runtime is gone and when it refuses the element or the
      // root, so the script gets the same TypeError for either.
      if (runtime) made = runtime->createView(element, tagArg(ctx, 1));
      if (made) {
        tag = double(*made);
      } else {
        // The message shows the number the script passed, not the result of tagArg, which may have
        // been replaced.
        failed = throwLeft(ctx, "cannot create a view of " + element + " under root " +
                                    dumpValue(Value(duk_get_number(ctx, 1))));
      }
    }
    if (failed) return duk_throw(ctx);
    duk_push_number(ctx, tag);
    return 1;
  }

  static duk_ret_t setProperty(duk_context* ctx) {
    bool failed = false;
    {
      auto runtime = engineOf(ctx).runtime();
      const auto tag = tagArg(ctx, 0);
      const std::string name = stringArg(ctx, 1);
      const auto value = decodeWrapped(stringArg(ctx, 2));
      std::optional<std::string> error;
      // Unreadable text throws even when the runtime is gone; a readable value is then silently
      // dropped.
      if (!value) {
        error = "the value of property \"" + name + "\" cannot be read";
      } else if (runtime) {
        error = runtime->setProperty(tag, name, *value);
      }
      failed = throwLeft(ctx, error);
    }
    if (failed) return duk_throw(ctx);
    return 0;
  }

  static duk_ret_t listen(duk_context* ctx) {
    bool failed = false;
    {
      DuktapeEngine& engine = engineOf(ctx);
      auto runtime = engine.runtime();
      const auto tag = tagArg(ctx, 0);
      const std::string name = stringArg(ctx, 1);
      // It stays empty unless the third argument is true, and an empty callback makes the runtime
      // remove the listener.
      EventCallback callback;
      if (duk_get_boolean(ctx, 2)) {
        // The component may hold the callback longer than the engine lives, so it captures the
        // weak token and not the engine.
        std::weak_ptr<DuktapeEngine*> token = engine.token_;
        callback = [token, tag, name](const Value& body) {
          assertMainQueue();
          if (auto self = token.lock()) (*self)->queueEvent(tag, name, body);
        };
      }
      if (runtime) failed = throwLeft(ctx, runtime->setEventCallback(tag, name, callback));
    }
    if (failed) return duk_throw(ctx);
    return 0;
  }

  static duk_ret_t removeView(duk_context* ctx) {
    if (auto runtime = engineOf(ctx).runtime()) {
      runtime->removeView(tagArg(ctx, 0));
    }
    return 0;
  }

  // Answers JSON text that maps each command module to its methods, for instance
  // {"VideoManager":[{"name":"play","promise":false}]}. Without a runtime the text is {}.
  static duk_ret_t modules(duk_context* ctx) {
    {
      Value modules = Value::object();
      if (auto runtime = engineOf(ctx).runtime()) {
        for (const auto& module : runtime->commandModules()) {
          Value methods = Value::array();
          for (const auto& method : runtime->methods(module)) {
            methods.push_back({{"name", method.name}, {"promise", method.isPromise}});
          }
          modules[module] = methods;
        }
      }
      duk_push_string(ctx, dumpValue(modules).c_str());
    }
    return 1;
  }

  // call(module, method, argumentsJSON, promiseId or 0)
  static duk_ret_t call(duk_context* ctx) {
    bool failed = false;
    {
      DuktapeEngine& engine = engineOf(ctx);
      failed = throwLeft(ctx, engine.runtime() ? startCommand(engine, stringArg(ctx, 0),
                                                              stringArg(ctx, 1), stringArg(ctx, 2),
                                                              std::int64_t(duk_get_number(ctx, 3)))
                                               : std::optional<std::string>());
    }
    if (failed) return duk_throw(ctx);
    return 0;
  }

  // Checks the name, the argument count and each argument's type on the main queue, and answers
  // the message to throw if one of them fails. Only a call that passes is sent to the background,
  // so a bad call has no side effect.
  static std::optional<std::string> startCommand(DuktapeEngine& engine, const std::string& module,
                                                 const std::string& name,
                                                 const std::string& argumentsJSON,
                                                 std::int64_t promiseId) {
    const std::string fullName = module + "." + name;
    const MethodDeclaration* method = nullptr;
    for (const auto& m : engine.runtime()->methods(module)) {
      if (m.name == name) method = &m;
    }
    if (!method) return fullName + " is not a command";
    const auto arguments = decodeWrapped(argumentsJSON);
    if (!arguments || !arguments->is_array())
      return "the arguments of " + fullName + " cannot be read";
    // The view tag counts as an argument: a method declared with two, called with three, is
    // reported as taking 2, not 3.
    if (arguments->size() != method->arguments.size()) {
      return fullName + " takes " + std::to_string(method->arguments.size()) +
             " arguments (the view tag first), not " + std::to_string(arguments->size());
    }
    std::vector<ConvertedValue> converted;
    for (std::size_t i = 0; i < method->arguments.size(); ++i) {
      auto value = convertValue(method->arguments[i], (*arguments)[i]);
      if (!value) {
        // Arguments are numbered from 1 in the message, so the view tag is argument 1.
        return "argument " + std::to_string(i + 1) + " of " + fullName + " must be a " +
               propTypeName(method->arguments[i]) + ", not " + dumpValue((*arguments)[i]);
      }
      converted.push_back(std::move(*value));
    }

    PromiseResolve resolve;
    PromiseReject reject;
    // For other methods `resolve` and `reject` stay empty and nothing is counted, so such a
    // command does not keep the application running.
    if (method->isPromise && promiseId > 0) {
      // Counted only after the checks above, since a rejected call would never be answered and its
      // count would keep the application open. settleCommand takes it back.
      ++engine.unansweredCommands_;
      std::weak_ptr<DuktapeEngine*> token = engine.token_;
      // The component may answer on any thread: the answer moves to the main queue.
      auto answer = [token, promiseId](bool ok, std::string payload) {
        // The payload is already JSON text here, made on the answering thread. The Duktape heap is
        // touched only once the job runs on the main queue.
        DispatchQueue::main().async([token, promiseId, ok, payload = std::move(payload)] {
          if (auto self = token.lock()) (*self)->settleCommand(promiseId, ok, payload);
        });
      };
      std::tie(resolve, reject) = makePromiseCallbacks(
          [answer](const Value& result) { answer(true, dumpValue(result)); },
          [answer](const std::string& code, const std::string& message, NSErrorPtr) {
            answer(false, dumpValue(Value{{"code", code}, {"message", message}}));
          });
    }
    // The runtime's own queue, as the contract has it; the component moves to the main
    // queue itself.
    DispatchQueue::global().async([invoke = method->invoke, converted = std::move(converted),
                                   resolve, reject] { invoke(converted, resolve, reject); });
    return std::nullopt;
  }

  // The call returns to the script normally, so the code after it still runs. What changes is that
  // enter() refuses later calls.
  static duk_ret_t exit(duk_context* ctx) {
    engineOf(ctx).finish(duk_get_int(ctx, 0));
    return 0;
  }

  static void install(duk_context* ctx) {
    // The number in each entry is the argument count. Duktape fills missing arguments with
    // undefined and drops extra ones, so the natives can read their fixed indices without checking
    // how many were passed. The null entry ends the list.
    static const duk_function_list_entry functions[] = {{"print", print, 2},
                                                        {"setTimer", setTimer, 2},
                                                        {"createElement", createView, 2},
                                                        {"setProperty", setProperty, 3},
                                                        {"listen", listen, 3},
                                                        {"removeElement", removeView, 1},
                                                        {"modules", modules, 0},
                                                        {"call", call, 4},
                                                        {"exit", exit, 1},
                                                        {nullptr, nullptr, 0}};
    duk_push_object(ctx);
    duk_put_function_list(ctx, -1, functions);
    duk_put_global_string(ctx, "__native");
  }
};

DuktapeEngine::DuktapeEngine(ConsoleWriter console, std::function<void(int)> finish)
    : console_(console ? std::move(console) : ConsoleWriter(defaultConsole)),
      finish_(std::move(finish)),
      token_(std::make_shared<DuktapeEngine*>(this)) {
  ctx_ = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
  if (!ctx_) fatal(nullptr, "cannot create the heap");
  // The stash is out of the script's reach. The pointer must be there before the prelude runs,
  // because the natives look it up through engineOf.
  duk_push_global_stash(ctx_);
  duk_push_pointer(ctx_, this);
  duk_put_prop_string(ctx_, -2, "engine");
  duk_pop(ctx_);
  DuktapeNatives::install(ctx_);

  duk_push_string(ctx_, "prelude.js");
  // Compilation takes the file name from the top of the stack and leaves a function or an error in
  // its place. The call replaces the function with its result or error, so one value remains
  // either way.
  if (duk_pcompile_string_filename(ctx_, 0, ScriptPrelude()) != 0 ||
      duk_pcall(ctx_, 0) != DUK_EXEC_SUCCESS) {
    fatal(nullptr, describeError(ctx_, -1).c_str());
  }
  duk_pop(ctx_);

  if (logFunction()) return;  // someone (a test) already captures the log
  installedLog_ = true;
  // Captures a copy of the console and not the engine, so a log line does not depend on the
  // engine's state.
  setLogFunction([console = console_](LogLevel level, const char*, unsigned, const char* format,
                                      const std::string& argument) {
    const ConsoleLevel consoleLevel = level == LogLevel::Error     ? ConsoleLevel::Error
                                      : level == LogLevel::Warning ? ConsoleLevel::Warn
                                                                   : ConsoleLevel::Log;
    console(consoleLevel, LogLine(level, format, argument));
  });
}

// Removes the log function only if this engine installed it. The token goes before the heap, so
// jobs still posted find it expired and never reach a destroyed context.
DuktapeEngine::~DuktapeEngine() {
  if (installedLog_) setLogFunction(nullptr);
  token_.reset();
  duk_destroy_heap(ctx_);
}

void DuktapeEngine::write(ConsoleLevel level, const std::string& text) const {
  console_(level, text);
}

bool DuktapeEngine::evaluate(const std::string& source, const std::string& sourceURL) {
  assertMainQueue();
  if (!modulesInstalled_) {
    // Set before the call, so installation is tried once even if it fails.
    modulesInstalled_ = true;
    if (!enter("installModules", nullptr)) return false;
  }
  // enter() makes this check itself, but the bundle is run directly below and needs its own.
  if (exitStatus_) return false;
  duk_push_string(ctx_, sourceURL.c_str());
  if (duk_pcompile_lstring_filename(ctx_, 0, source.data(), source.size()) != 0 ||
      duk_pcall(ctx_, 0) != DUK_EXEC_SUCCESS) {
    uncaught("Uncaught ");
    duk_pop(ctx_);
    return false;
  }
  duk_pop(ctx_);
  return drainJobs();
}

void DuktapeEngine::runApplication(const std::string& moduleName,
                                   const std::string& initialPropsJSON, long long rootViewTag) {
  assertMainQueue();
  // Until this is set checkFinished() does nothing, so a timer that fires between evaluation and
  // start cannot end the application.
  started_ = true;
  enter("runApplication", [&](duk_context* ctx) {
    duk_push_string(ctx, moduleName.c_str());
    duk_push_string(ctx, initialPropsJSON.c_str());
    duk_push_number(ctx, double(rootViewTag));
    return 3;
  });
  // A module that leaves no view, timer, command or event behind finishes here with status 0.
  checkFinished();
}

// Without a bundle there is nothing to start, so the application ends with the same status as
// after an uncaught error.
void DuktapeEngine::bundleNotLoaded() {
  finish(1);
}

bool DuktapeEngine::enter(const char* function, const std::function<int(duk_context*)>& push) {
  if (exitStatus_) return false;
  duk_get_global_string(ctx_, "__kavri");
  // The stack holds `__kavri` and the function, then the pushed arguments. The protected call
  // replaces function and arguments with one result or error, so two values are popped on both
  // paths.
  duk_get_prop_string(ctx_, -1, function);
  const int count = push ? push(ctx_) : 0;
  if (duk_pcall(ctx_, count) != DUK_EXEC_SUCCESS) {
    uncaught("Uncaught ");
    duk_pop_2(ctx_);
    return false;
  }
  duk_pop_2(ctx_);
  return drainJobs();
}

bool DuktapeEngine::drainJobs() {
  duk_get_global_string(ctx_, "__kavri");
  duk_get_prop_string(ctx_, -1, "drainJobs");
  if (duk_pcall(ctx_, 0) != DUK_EXEC_SUCCESS) {
    uncaught("Uncaught ");
    duk_pop_2(ctx_);
    return false;
  }
  bool ok = true;
  // An object as the result means a promise was rejected without a handler. Its `reason` is pushed
  // on top because uncaught() describes the top value.
  if (duk_is_object(ctx_, -1)) {
    duk_get_prop_string(ctx_, -1, "reason");
    uncaught("Uncaught (in promise) ");
    duk_pop(ctx_);
    ok = false;
  }
  duk_pop_2(ctx_);
  return ok;
}

// Expects the error on top of the stack and leaves a value there for the caller to pop.
void DuktapeEngine::uncaught(const std::string& prefix) {
  write(ConsoleLevel::Error, prefix + describeError(ctx_, -1));
  finish(1);
}

void DuktapeEngine::finish(int status) {
  // The first status wins: if the script calls exit with 3 and then throws, the error is printed
  // but the status stays 3. Storing it before the callback also makes a nested call return here.
  if (exitStatus_) return;
  exitStatus_ = status;
  if (finish_) finish_(status);
}

bool DuktapeEngine::hasWork() {
  auto runtime = runtime_.lock();
  if (runtime && runtime->viewCount() > 0) return true;
  if (unansweredCommands_ > 0 || !events_.empty()) return true;
  // Asked last because it calls into the script. A failed call counts as no pending timers.
  duk_get_global_string(ctx_, "__kavri");
  duk_get_prop_string(ctx_, -1, "pendingTimers");
  const bool timers = duk_pcall(ctx_, 0) == DUK_EXEC_SUCCESS && duk_get_number(ctx_, -1) > 0;
  duk_pop_2(ctx_);
  return timers;
}

void DuktapeEngine::checkFinished() {
  if (started_ && !exitStatus_ && !hasWork()) finish(0);
}

void DuktapeEngine::armTimer(double id, double delayMs) {
  std::weak_ptr<DuktapeEngine*> token = token_;
  // A delay of 250 becomes 0.25 seconds. Nothing here cancels a posted delay; the job hands the id
  // to the prelude's fireTimer when it runs.
  DispatchQueue::main().asyncAfter(secondsToDuration(delayMs / 1000.0), [token, id] {
    auto self = token.lock();
    if (!self) return;
    (*self)->enter("fireTimer", [id](duk_context* ctx) {
      duk_push_number(ctx, id);
      return 1;
    });
    (*self)->checkFinished();
  });
}

void DuktapeEngine::queueEvent(ViewTag tag, const std::string& name, const Value& body) {
  if (exitStatus_) return;
  // The body is turned into text at once, so the queued event does not depend on the component's
  // value afterwards.
  events_.push_back(QueuedEvent{tag, name, dumpValue(body)});
  // One job empties the whole queue, so three events emitted before it runs post only one.
  if (deliveryPosted_) return;
  deliveryPosted_ = true;
  std::weak_ptr<DuktapeEngine*> token = token_;
  DispatchQueue::main().async([token] {
    if (auto self = token.lock()) (*self)->deliverEvents();
  });
}

void DuktapeEngine::deliverEvents() {
  // Cleared before the loop, so an event that a handler causes may post a further job. This loop
  // usually takes that event already, and the later job then finds the queue empty.
  deliveryPosted_ = false;
  while (!events_.empty() && !exitStatus_) {
    // Moved out and removed before the script is entered, because the handler may add to the same
    // queue.
    const QueuedEvent event = std::move(events_.front());
    events_.pop_front();
    enter("dispatchEvent", [&event](duk_context* ctx) {
      duk_push_number(ctx, double(event.tag));
      duk_push_string(ctx, event.name.c_str());
      duk_push_string(ctx, event.payload.c_str());
      return 3;
    });
  }
  // Events left over after the application has finished are dropped undelivered.
  if (exitStatus_) events_.clear();
  checkFinished();
}

void DuktapeEngine::settleCommand(std::int64_t id, bool ok, const std::string& payload) {
  // Taken back before the script is entered and even when enter() refuses, so the check below no
  // longer counts this command.
  --unansweredCommands_;
  enter("settleCommand", [&](duk_context* ctx) {
    duk_push_number(ctx, double(id));
    duk_push_boolean(ctx, ok);
    duk_push_string(ctx, payload.c_str());
    return 3;
  });
  checkFinished();
}
