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

constexpr auto kDumpReplacing = Value::error_handler_t::replace;

std::string dumpValue(const Value& value) {
  return value.dump(-1, ' ', false, kDumpReplacing);
}

void defaultConsole(ConsoleLevel level, const std::string& text) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  FILE* stream = level == ConsoleLevel::Log ? stdout : stderr;
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "kavri-app: script engine failure: %s\n", message.c_str());
  std::abort();
}

// Natives find their engine through the global context they run in.
std::unordered_map<JSGlobalContextRef, JscEngine*>& engines() {
  static std::unordered_map<JSGlobalContextRef, JscEngine*> map;
  return map;
}

JSValueRef argument(JSContextRef context, std::size_t count, const JSValueRef arguments[],
                    std::size_t index) {
  return index < count ? arguments[index] : JSValueMakeUndefined(context);
}

std::string stringOf(JSContextRef context, JSValueRef value) {
  JSValueRef ignored = nullptr;
  JSStringRef text = JSValueToStringCopy(context, value, &ignored);
  return text ? JsString::adopt(text).utf8() : std::string();
}

JSValueRef makeString(JSContextRef context, const std::string& text) {
  const JsString string(text);
  return JSValueMakeString(context, string.get());
}

// The value of a JSON text the native side made (event payloads, command answers).
JSValueRef fromJSON(JSContextRef context, const std::string& json) {
  const JsString text(json);
  JSValueRef value = JSValueMakeFromJSONString(context, text.get());
  return value ? value : JSValueMakeNull(context);
}

// The view tag a script value names; a number no tag can be (not finite, or beyond the
// range of tags) names no view rather than being cut down to one that might.
ViewTag tagOf(JSContextRef context, JSValueRef value) {
  JSValueRef ignored = nullptr;
  const double tag = JSValueToNumber(context, value, &ignored);
  constexpr double kBeyondTags = 9.2e18;
  if (!std::isfinite(tag) || std::fabs(tag) >= kBeyondTags) {
    return std::numeric_limits<ViewTag>::min();
  }
  return static_cast<ViewTag>(tag);
}

JSObjectRef property(JSContextRef context, JSObjectRef object, const char* name) {
  const JsString key(name);
  JSValueRef value = JSObjectGetProperty(context, object, key.get(), nullptr);
  return value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr)
                                                  : nullptr;
}

void setProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value) {
  const JsString key(name);
  JSObjectSetProperty(context, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
}

}  // namespace

// The functions of the object the prelude is called with, and the function every entry
// runs inside. Each answers a value, or leaves an error in `exception`.
struct JscNatives {
  using Callback = JSObjectCallAsFunctionCallback;

  static JscEngine* engineOf(JSContextRef context) {
    auto it = engines().find(JSContextGetGlobalContext(context));
    if (it == engines().end()) return nullptr;
    // After an uncaught error the promise jobs already queued still run; what they ask
    // of the native side is ignored.
    return it->second->silenced_ ? nullptr : it->second;
  }

  static JSValueRef throwTypeError(JSContextRef context, JscEngine& engine,
                                   const std::string& message, JSValueRef* exception) {
    JSValueRef text = makeString(context, message);
    JSValueRef error = JSObjectCallAsConstructor(context, engine.typeError_, 1, &text, exception);
    if (!*exception) *exception = error;
    return JSValueMakeUndefined(context);
  }

  static JSValueRef print(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                          const JSValueRef arguments[], JSValueRef*) {
    if (auto* engine = engineOf(context)) {
      const std::string level = stringOf(context, argument(context, count, arguments, 0));
      engine->write(level == "warn"    ? ConsoleLevel::Warn
                    : level == "error" ? ConsoleLevel::Error
                                       : ConsoleLevel::Log,
                    stringOf(context, argument(context, count, arguments, 1)));
    }
    return JSValueMakeUndefined(context);
  }

  static JSValueRef setTimer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef* exception) {
    if (auto* engine = engineOf(context)) {
      const double id = JSValueToNumber(context, argument(context, count, arguments, 0), exception);
      const double delay =
          JSValueToNumber(context, argument(context, count, arguments, 1), exception);
      if (!*exception) engine->armTimer(id, delay);
    }
    return JSValueMakeUndefined(context);
  }

  static JSValueRef createElement(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef* exception) {
    auto* engine = engineOf(context);
    auto runtime = engine ? engine->runtime() : nullptr;
    if (!runtime) return JSValueMakeUndefined(context);
    const std::string element = stringOf(context, argument(context, count, arguments, 0));
    JSValueRef root = argument(context, count, arguments, 1);
    if (auto made = runtime->createView(element, tagOf(context, root))) {
      return JSValueMakeNumber(context, double(*made));
    }
    JSValueRef ignored = nullptr;
    const double rootNumber = JSValueToNumber(context, root, &ignored);
    return throwTypeError(context, *engine,
                          "cannot create a view of " + element + " under the view " +
                              dumpValue(Value(rootNumber)) +
                              " (no element of that kind, or no view has that tag)",
                          exception);
  }

  static JSValueRef setProperty(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef* exception) {
    auto* engine = engineOf(context);
    if (!engine) return JSValueMakeUndefined(context);
    const ViewTag tag = tagOf(context, argument(context, count, arguments, 0));
    const std::string name = stringOf(context, argument(context, count, arguments, 1));
    const auto value =
        engine->valueReader_->read(context, argument(context, count, arguments, 2),
                                   "the value of property \"" + name + "\"", exception);
    if (*exception) return JSValueMakeUndefined(context);
    std::optional<std::string> error;
    if (!value) {
      error = "the value of property \"" + name + "\" cannot be read";
    } else if (auto runtime = engine->runtime()) {
      error = runtime->setProperty(tag, name, *value);
    }
    if (error) return throwTypeError(context, *engine, *error, exception);
    return JSValueMakeUndefined(context);
  }

  // listen(tag, event, listener or null)
  static JSValueRef listen(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                           const JSValueRef arguments[], JSValueRef* exception) {
    auto* engine = engineOf(context);
    auto runtime = engine ? engine->runtime() : nullptr;
    if (!runtime) return JSValueMakeUndefined(context);
    const ViewTag tag = tagOf(context, argument(context, count, arguments, 0));
    const std::string name = stringOf(context, argument(context, count, arguments, 1));
    JSValueRef listenerValue = argument(context, count, arguments, 2);
    JSObjectRef listener = JSValueIsObject(context, listenerValue)
                               ? JSValueToObject(context, listenerValue, nullptr)
                               : nullptr;
    // The callback is installed once and stays while the element lives; a listener added
    // or removed later only changes what its slot holds.
    auto slot = engine->listenerSlot(tag, name);
    EventCallback callback;
    if (listener) {
      std::weak_ptr<JscEngine*> token = engine->token_;
      callback = [token, slot](const Value& body) {
        assertMainQueue();
        if (auto self = token.lock()) (*self)->queueEvent(slot, body);
      };
    }
    if (auto error = runtime->setEventCallback(tag, name, callback)) {
      if (!slot->listener) engine->listeners_.erase({tag, name});
      return throwTypeError(context, *engine, *error, exception);
    }
    engine->listen(*slot, listener);
    return JSValueMakeUndefined(context);
  }

  // setFrame(tag, x, y, width, height), the numbers checked by the prelude.
  static JSValueRef setFrame(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef* exception) {
    auto* engine = engineOf(context);
    auto runtime = engine ? engine->runtime() : nullptr;
    if (!runtime) return JSValueMakeUndefined(context);
    const ViewTag tag = tagOf(context, argument(context, count, arguments, 0));
    double numbers[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
      numbers[i] = JSValueToNumber(context, argument(context, count, arguments, i + 1), exception);
      if (*exception) return JSValueMakeUndefined(context);
    }
    if (auto error = runtime->setViewFrame(
            tag, CGRectMake(numbers[0], numbers[1], numbers[2], numbers[3]))) {
      return throwTypeError(context, *engine, *error, exception);
    }
    return JSValueMakeUndefined(context);
  }

  static JSValueRef removeElement(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef*) {
    if (auto* engine = engineOf(context)) {
      const ViewTag tag = tagOf(context, argument(context, count, arguments, 0));
      engine->forgetListeners(tag);
      // The elements made under it go with it.
      if (auto runtime = engine->runtime()) {
        for (ViewTag removed : runtime->removeView(tag)) engine->forgetListeners(removed);
      }
    }
    return JSValueMakeUndefined(context);
  }

  // The command modules: {"VideoManager": [{"name": "seekCmd", "promise": false}, ...]}.
  static JSValueRef modules(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                            const JSValueRef[], JSValueRef*) {
    Value modules = Value::object();
    auto* engine = engineOf(context);
    if (auto runtime = engine ? engine->runtime() : nullptr) {
      for (const auto& module : runtime->commandModules()) {
        Value methods = Value::array();
        for (const auto& method : runtime->methods(module)) {
          methods.push_back({{"name", method.name}, {"promise", method.isPromise}});
        }
        modules[module] = methods;
      }
    }
    return fromJSON(context, dumpValue(modules));
  }

  // call(module, method, arguments, site): undefined, or the command's promise. `site` is
  // where the script sent the command ("app.js:12:5"), for its rejection.
  static JSValueRef call(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception) {
    auto* engine = engineOf(context);
    auto runtime = engine ? engine->runtime() : nullptr;
    if (!runtime) return JSValueMakeUndefined(context);
    const std::string module = stringOf(context, argument(context, count, arguments, 0));
    const std::string name = stringOf(context, argument(context, count, arguments, 1));
    const std::string fullName = module + "." + name;
    const MethodDeclaration* method = nullptr;
    for (const auto& m : runtime->methods(module)) {
      if (m.name == name) method = &m;
    }
    if (!method) return throwTypeError(context, *engine, fullName + " is not a command", exception);
    const auto values = engine->valueReader_->read(context, argument(context, count, arguments, 2),
                                                   "the arguments of " + fullName, exception);
    if (*exception) return JSValueMakeUndefined(context);
    if (!values || !values->is_array()) {
      return throwTypeError(context, *engine, "the arguments of " + fullName + " cannot be read",
                            exception);
    }
    if (values->size() != method->arguments.size()) {
      return throwTypeError(context, *engine,
                            fullName + " takes " + std::to_string(method->arguments.size()) +
                                " arguments (the view tag first), not " +
                                std::to_string(values->size()),
                            exception);
    }
    std::vector<ConvertedValue> converted;
    for (std::size_t i = 0; i < method->arguments.size(); ++i) {
      auto value = convertValue(method->arguments[i], (*values)[i]);
      if (!value) {
        return throwTypeError(context, *engine,
                              "argument " + std::to_string(i + 1) + " of " + fullName +
                                  " must be a " + propTypeName(method->arguments[i]) + ", not " +
                                  dumpValue((*values)[i]),
                              exception);
      }
      converted.push_back(std::move(*value));
    }

    JSValueRef answer = JSValueMakeUndefined(context);
    PromiseResolve resolve;
    PromiseReject reject;
    if (method->isPromise) {
      JSObjectRef resolveFunction = nullptr;
      JSObjectRef rejectFunction = nullptr;
      JSObjectRef promise =
          JSObjectMakeDeferredPromise(context, &resolveFunction, &rejectFunction, exception);
      if (!promise) return JSValueMakeUndefined(context);
      answer = promise;
      const std::int64_t id =
          engine->keepCommand(resolveFunction, rejectFunction, fullName,
                              stringOf(context, argument(context, count, arguments, 3)));
      std::weak_ptr<JscEngine*> token = engine->token_;
      // The component may answer on any thread: the answer moves to the main queue.
      auto settle = [token, id](bool ok, std::string payload) {
        DispatchQueue::main().async([token, id, ok, payload = std::move(payload)] {
          if (auto self = token.lock()) (*self)->settleCommand(id, ok, payload);
        });
      };
      std::tie(resolve, reject) = makePromiseCallbacks(
          [settle](const Value& result) { settle(true, dumpValue(result)); },
          [settle](const std::string& code, const std::string& message, NSErrorPtr error) {
            Value reason{{"code", code}, {"message", message}};
            if (error) {
              // The same keys as the "error" of onVideoError.
              reason["error"] = Value{
                  {"domain", error->domain},
                  {"code", error->code},
                  {"localizedDescription", error->localizedDescription},
                  {"localizedFailureReason", error->localizedFailureReason.value_or("")},
                  {"localizedRecoverySuggestion", error->localizedRecoverySuggestion.value_or("")}};
            }
            settle(false, dumpValue(reason));
          });
    }
    // The runtime's own queue, as the contract has it: serial, so that commands reach the
    // component in the order the script sent them. The component moves to the main queue
    // itself. On the way there the command keeps the application running (nothing on the
    // main queue is pending for it yet), and it keeps it until the jobs the component
    // posted for it have run: the main queue runs them before the one that lets it go.
    engine->commandQueue_.async([invoke = method->invoke, converted = std::move(converted), resolve,
                                 reject, token = std::weak_ptr<JscEngine*>(engine->token_),
                                 inFlight = std::make_shared<UIApplicationActivity>()]() mutable {
      invoke(converted, resolve, reject);
      DispatchQueue::main().async([token, arrived = std::move(inFlight)]() mutable {
        arrived.reset();
        if (auto self = token.lock()) (*self)->checkFinished();
      });
    });
    return answer;
  }

  // screen(): {width, height, scale}, the main screen's size in points and its pixels a point.
  static JSValueRef screen(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                           const JSValueRef[], JSValueRef*) {
    const UIScreen& main = UIScreen::mainScreen();
    const CGRect bounds = main.bounds();
    return fromJSON(context, dumpValue(Value{{"width", bounds.size.width},
                                             {"height", bounds.size.height},
                                             {"scale", main.scale()}}));
  }

  static JSValueRef exit(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception) {
    if (auto* engine = engineOf(context)) {
      const double status =
          JSValueToNumber(context, argument(context, count, arguments, 0), exception);
      // The prelude hands an int32 (status | 0).
      if (!*exception)
        engine->finish(std::isfinite(status) ? int(std::clamp(status, -1e9, 1e9)) : 1);
    }
    return JSValueMakeUndefined(context);
  }

  // The engine's report of a promise rejected with no handler: (promise, reason).
  static JSValueRef unhandledRejection(JSContextRef context, JSObjectRef, JSObjectRef,
                                       std::size_t count, const JSValueRef arguments[],
                                       JSValueRef*) {
    auto it = engines().find(JSContextGetGlobalContext(context));
    if (it != engines().end()) {
      it->second->uncaught("Uncaught (in promise) ", argument(context, count, arguments, 1),
                           /*rejection=*/true);
    }
    return JSValueMakeUndefined(context);
  }

  // uncaught(error): an error the prelude caught where the script threw it (a listener's).
  static JSValueRef reportUncaught(JSContextRef context, JSObjectRef, JSObjectRef,
                                   std::size_t count, const JSValueRef arguments[], JSValueRef*) {
    if (auto* engine = engineOf(context)) {
      engine->uncaught("Uncaught ", argument(context, count, arguments, 0));
    }
    return JSValueMakeUndefined(context);
  }

  // The function every entry runs inside (see JscEngine::enter).
  static JSValueRef runWork(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                            const JSValueRef[], JSValueRef*) {
    auto it = engines().find(JSContextGetGlobalContext(context));
    if (it == engines().end() || !it->second->work_) return JSValueMakeUndefined(context);
    JscEngine& engine = *it->second;
    JSValueRef exception = nullptr;
    (*engine.work_)(context, &exception);
    if (exception) engine.uncaught("Uncaught ", exception);
    return JSValueMakeUndefined(context);
  }

  static JSObjectRef makeNatives(JSContextRef context) {
    const std::pair<const char*, Callback> functions[] = {
        {"print", print},
        {"setTimer", setTimer},
        {"createElement", createElement},
        {"setProperty", setProperty},
        {"listen", listen},
        {"removeElement", removeElement},
        {"setFrame", setFrame},
        {"modules", modules},
        {"call", call},
        {"exit", exit},
        {"uncaught", reportUncaught},
        {"screen", screen},
    };
    JSObjectRef natives = JSObjectMake(context, nullptr, nullptr);
    for (const auto& [name, callback] : functions) {
      const JsString key(name);
      ::setProperty(context, natives, name,
                    JSObjectMakeFunctionWithCallback(context, key.get(), callback));
    }
    return natives;
  }
};

JscEngine::JscEngine(ConsoleWriter console, std::function<void(int)> finish)
    : console_(console ? std::move(console) : ConsoleWriter(defaultConsole)),
      finish_(std::move(finish)),
      token_(std::make_shared<JscEngine*>(this)) {
  context_ = JSGlobalContextCreate(nullptr);
  if (!context_) fatal("cannot create a context");
  engines()[context_] = this;
  JSObjectRef global = JSContextGetGlobalObject(context_);
  typeError_ = property(context_, global, "TypeError");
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
  JSValueRef made =
      JSEvaluateScript(context_, prelude.get(), nullptr, preludeURL.get(), 1, &exception);
  JSObjectRef start =
      made && JSValueIsObject(context_, made) ? JSValueToObject(context_, made, nullptr) : nullptr;
  JSObjectRef natives = start ? JscNatives::makeNatives(context_) : nullptr;
  if (natives) {
    JSObjectRef shared = JSObjectMakeTypedArrayWithBytesNoCopy(
        context_, kJSTypedArrayTypeFloat64Array, sharedNumbers_.data(), sizeof sharedNumbers_,
        nullptr, nullptr, &exception);
    if (!shared) fatal("cannot share the event numbers with the script");
    setProperty(context_, natives, "numbers", shared);
  }
  JSValueRef answered =
      start ? JSObjectCallAsFunction(context_, start, nullptr, 1,
                                     reinterpret_cast<const JSValueRef*>(&natives), &exception)
            : nullptr;
  if (exception || !answered || !JSValueIsObject(context_, answered)) {
    fatal("the prelude did not run: " +
          (exception ? stringOf(context_, exception) : std::string("no entry points")));
  }
  entries_ = JSValueToObject(context_, answered, nullptr);
  JSValueProtect(context_, entries_);
  deliverFunction_ = entry("deliver");
  JSValueProtect(context_, deliverFunction_);
  deliverNumbersFunction_ = entry("deliverNumbers");
  JSValueProtect(context_, deliverNumbersFunction_);

  // The remote's presses reach the script's key listeners, each in an entry of its own.
  std::weak_ptr<JscEngine*> token = token_;
  NotificationCenter::defaultCenter().addObserver(
      token_.get(), UIApplicationDidReceivePressNotification, nullptr,
      [token](const Notification& notification) {
        auto self = token.lock();
        const auto* type = notification.userInfoValue<std::string>("type");
        if (!self || !type) return;
        JscEngine& engine = **self;
        if (!engine.started_) return;
        engine.enterPrelude("press", {makeString(engine.context_, *type)});
        engine.checkFinished();
      });
  // A change of the screen's size reaches the script's screen listeners in an entry of its
  // own, once the window has taken the new size.
  NotificationCenter::defaultCenter().addObserver(
      token_.get(), UIScreenModeDidChangeNotification, nullptr, [token](const Notification&) {
        auto self = token.lock();
        if (!self || !(*self)->started_) return;  // the start function reads it anyway
        DispatchQueue::main().async([token] {
          auto self = token.lock();
          if (!self || !(*self)->started_) return;
          (*self)->enterPrelude("screenChanged", {});
          (*self)->checkFinished();
        });
      });

  if (logFunction()) return;  // someone (a test) already captures the log
  installedLog_ = true;
  setLogFunction([console = console_](LogLevel level, const char*, unsigned, const char* format,
                                      const std::string& argument) {
    const ConsoleLevel consoleLevel = level == LogLevel::Error     ? ConsoleLevel::Error
                                      : level == LogLevel::Warning ? ConsoleLevel::Warn
                                                                   : ConsoleLevel::Log;
    console(consoleLevel, LogLine(level, format, argument));
  });
}

JscEngine::~JscEngine() {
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
  valueReader_.reset();
  engines().erase(context_);
  JSGlobalContextRelease(context_);
}

void JscEngine::write(ConsoleLevel level, const std::string& text) const {
  console_(level, text);
}

bool JscEngine::evaluate(const std::string& source, const std::string& sourceURL) {
  assertMainQueue();
  if (!modulesInstalled_) {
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
  started_ = true;
  enter([&](JSContextRef context, JSValueRef* exception) {
    const JSValueRef arguments[] = {makeString(context, moduleName),
                                    fromJSON(context, initialPropsJSON),
                                    JSValueMakeNumber(context, double(rootViewTag))};
    JSObjectCallAsFunction(context, entry("runApplication"), nullptr, 3, arguments, exception);
  });
  checkFinished();
}

void JscEngine::bundleNotLoaded() {
  finish(1);
}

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
  return enter([&](JSContextRef context, JSValueRef* exception) {
    JSObjectCallAsFunction(context, entry(name), nullptr, arguments.size(), arguments.begin(),
                           exception);
  });
}

JSObjectRef JscEngine::entry(const char* name) const {
  JSObjectRef function = property(context_, entries_, name);
  if (!function) fatal(std::string("the prelude has no entry point ") + name);
  return function;
}

std::string JscEngine::describe(JSValueRef value, const char* describer) {
  JSValueRef exception = nullptr;
  JSValueRef text =
      JSObjectCallAsFunction(context_, entry(describer), nullptr, 1, &value, &exception);
  if (!exception && text && JSValueIsString(context_, text)) return stringOf(context_, text);
  return stringOf(context_, value);
}

void JscEngine::uncaught(const std::string& prefix, JSValueRef value, bool rejection) {
  ++uncaughtCount_;
  if (silenced_) return;
  write(ConsoleLevel::Error,
        prefix + describe(value, rejection ? "describeRejection" : "describe"));
  silenced_ = true;
  events_.clear();
  finish(1);
}

void JscEngine::finish(int status) {
  if (exitStatus_) return;
  exitStatus_ = status;
  if (finish_) finish_(status);
}

bool JscEngine::hasWork() {
  // Elements that can still send an event, windows and desktop controls that can send input.
  if (UIApplicationActivity::anyActive()) return true;
  if (!commands_.empty() || !events_.empty()) return true;
  JSValueRef exception = nullptr;
  JSValueRef timers =
      JSObjectCallAsFunction(context_, entry("pendingTimers"), nullptr, 0, nullptr, &exception);
  return !exception && timers && JSValueToNumber(context_, timers, nullptr) > 0;
}

void JscEngine::checkFinished() {
  if (started_ && !exitStatus_ && !hasWork()) finish(0);
}

void JscEngine::armTimer(double id, double delayMs) {
  std::weak_ptr<JscEngine*> token = token_;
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
  auto& slot = listeners_[{tag, name}];
  if (!slot) slot = std::make_shared<ListenerSlot>();
  return slot;
}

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
  auto it = listeners_.lower_bound({tag, std::string()});
  while (it != listeners_.end() && it->first.first == tag) {
    listen(*it->second, nullptr);
    it = listeners_.erase(it);
  }
}

void JscEngine::queueEvent(const std::shared_ptr<ListenerSlot>& slot, const Value& body) {
  if (exitStatus_) return;
  auto numbers = numberPayloads_.read(body);
  events_.push_back(QueuedEvent{slot, numbers, numbers ? std::u16string() : payloadText(body)});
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
  deliveryPosted_ = false;
  while (!events_.empty() && !exitStatus_) {
    const QueuedEvent event = std::move(events_.front());
    events_.pop_front();
    if (!event.slot->listener) continue;
    JSValueRef escaped = nullptr;
    if (event.numbers) {
      learnShapes();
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
  if (exitStatus_) events_.clear();
  checkFinished();
}

// The script learns each shape of number payloads once, before its first delivery.
void JscEngine::learnShapes() {
  while (shapesLearnt_ < numberPayloads_.shapeCount()) {
    const Value keys(numberPayloads_.keys(shapesLearnt_++));
    const JSValueRef argument = fromJSON(context_, dumpValue(keys));
    JSValueRef ignored = nullptr;
    JSObjectCallAsFunction(context_, entry("learnShape"), nullptr, 1, &argument, &ignored);
  }
}

std::int64_t JscEngine::keepCommand(JSObjectRef resolve, JSObjectRef reject, std::string command,
                                    std::string site) {
  JSValueProtect(context_, resolve);
  JSValueProtect(context_, reject);
  const std::int64_t id = nextCommandId_++;
  commands_.emplace(id, PendingCommand{resolve, reject, std::move(command), std::move(site)});
  return id;
}

void JscEngine::settleCommand(std::int64_t id, bool ok, const std::string& payload) {
  auto it = commands_.find(id);
  if (it == commands_.end()) return;
  PendingCommand command = std::move(it->second);
  commands_.erase(it);
  command.unanswered.reset();  // answered: the check below must not count it
  enter([&](JSContextRef context, JSValueRef* exception) {
    if (ok) {
      JSValueRef value = fromJSON(context, payload);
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
    JSValueRef text = makeString(context, message);
    JSObjectRef error = JSObjectMakeError(context, 1, &text, exception);
    if (*exception) return;
    if (answer.is_object() && answer.contains("code")) {
      ::setProperty(context, error, "code", fromJSON(context, dumpValue(answer["code"])));
    }
    if (answer.is_object() && answer.contains("error")) {
      ::setProperty(context, error, "error", fromJSON(context, dumpValue(answer["error"])));
    }
    const JSValueRef sent[] = {error, makeString(context, command.command),
                               makeString(context, command.site)};
    JSObjectCallAsFunction(context, entry("rememberCommand"), nullptr, 3, sent, exception);
    if (*exception) return;
    JSValueRef reason = error;
    JSObjectCallAsFunction(context, command.reject, nullptr, 1, &reason, exception);
  });
  JSValueUnprotect(context_, command.resolve);
  JSValueUnprotect(context_, command.reject);
  checkFinished();
}
