/*
 * These callbacks are the native side of the script API: the script calls them to build views, set
 * properties, listen to events, send commands, print and exit. A typical call finds its engine
 * from the context, turns the script's arguments into native values, hands them to the runtime and
 * throws a TypeError in the script when the runtime refuses. Event callbacks and command answers
 * travel the other way: they hold the engine's token weakly and re-enter through its event queue
 * or by a job on the main queue. makeNatives gathers the functions meant for the prelude into one
 * object, while runWork and unhandledRejection stay outside it.
 */
#include "runtime/JscNatives.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/core/Dispatch.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JscEngine.h"
#include "runtime/JscValues.h"
#include "runtime/ScriptValueReader.h"

// Null means either that the engine is gone or that it is silenced, and callers treat both alike:
// they do nothing and return undefined. Callbacks that must still work after an uncaught error
// call JscEngine::forContext directly.
JscEngine* JscNatives::engineOf(JSContextRef context) {
  JscEngine* engine = JscEngine::forContext(context);
  // After an uncaught error the promise jobs already queued still run; what they ask
  // of the native side is ignored.
  return engine && !engine->silenced_ ? engine : nullptr;
}

// Returns undefined so that a callback can end with `return throwTypeError(...)`; what the script
// sees is the value left in `exception`, not the result.
JSValueRef JscNatives::throwTypeError(JSContextRef context, JscEngine& engine,
                                      const std::string& message, JSValueRef* exception) {
  JSValueRef text = JscValues::makeString(context, message);
  JSValueRef error = JSObjectCallAsConstructor(context, engine.typeError_, 1, &text, exception);
  // When the constructor itself threw, `exception` is already set and `error` holds no usable
  // object, so that first exception is the one that stands.
  if (!*exception) *exception = error;
  return JSValueMakeUndefined(context);
}

// print(level, text). It has no way to throw: after an uncaught error the text is dropped
// silently.
JSValueRef JscNatives::print(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef*) {
  if (auto* engine = engineOf(context)) {
    const std::string level =
        JscValues::stringOf(context, JscValues::argument(context, count, arguments, 0));
    // Any level other than "warn" and "error" counts as an ordinary log line, so "info" is written
    // as Log.
    engine->write(level == "warn"    ? ConsoleLevel::Warn
                  : level == "error" ? ConsoleLevel::Error
                                     : ConsoleLevel::Log,
                  JscValues::stringOf(context, JscValues::argument(context, count, arguments, 1)));
  }
  return JSValueMakeUndefined(context);
}

// mapStack(text): the stack with the places of bundles that have a source map mapped.
JSValueRef JscNatives::mapStack(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef*) {
  const std::string stack =
      JscValues::stringOf(context, JscValues::argument(context, count, arguments, 0));
  // Looked up without the silenced check, so stacks are still mapped while an uncaught error is
  // being dealt with. Without an engine the text comes back unchanged.
  auto* engine = JscEngine::forContext(context);
  return JscValues::makeString(context, engine ? engine->stacks_.mapStack(stack) : stack);
}

// setTimer(id, delayMs). The id is chosen by the caller and passed on as it is.
JSValueRef JscNatives::setTimer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef* exception) {
  if (auto* engine = engineOf(context)) {
    const double id =
        JSValueToNumber(context, JscValues::argument(context, count, arguments, 0), exception);
    const double delay =
        JSValueToNumber(context, JscValues::argument(context, count, arguments, 1), exception);
    // One check covers both conversions, so a value that throws, such as a Symbol, arms no timer.
    // An undefined delay does not throw: it converts to NaN and reaches armTimer that way.
    if (!*exception) engine->armTimer(id, delay);
  }
  return JSValueMakeUndefined(context);
}

// createElement(element, rootTag) gives the new view's tag as a number. The engine holds the
// runtime weakly, so the call may find it gone and then gives undefined without throwing.
JSValueRef JscNatives::createElement(JSContextRef context, JSObjectRef, JSObjectRef,
                                     std::size_t count, const JSValueRef arguments[],
                                     JSValueRef* exception) {
  auto* engine = engineOf(context);
  auto runtime = engine ? engine->runtime() : nullptr;
  if (!runtime) return JSValueMakeUndefined(context);
  const std::string element =
      JscValues::stringOf(context, JscValues::argument(context, count, arguments, 0));
  JSValueRef root = JscValues::argument(context, count, arguments, 1);
  if (auto made = runtime->createView(element, JscValues::tagOf(context, root))) {
    return JSValueMakeNumber(context, double(*made));
  }
  // The message shows the number the script passed, not the tag made from it. A failed conversion
  // goes to `ignored`, so that it cannot take the place of the TypeError about the view.
  JSValueRef ignored = nullptr;
  const double rootNumber = JSValueToNumber(context, root, &ignored);
  return throwTypeError(context, *engine,
                        "cannot create a view of " + element + " under the view " +
                            JscValues::dump(Value(rootNumber)) +
                            " (no element of that kind, or no view has that tag)",
                        exception);
}

// setProperty(tag, name, value). The value is copied out of the script into a native Value before
// the runtime sees it.
JSValueRef JscNatives::setProperty(JSContextRef context, JSObjectRef, JSObjectRef,
                                   std::size_t count, const JSValueRef arguments[],
                                   JSValueRef* exception) {
  auto* engine = engineOf(context);
  if (!engine) return JSValueMakeUndefined(context);
  const ViewTag tag = JscValues::tagOf(context, JscValues::argument(context, count, arguments, 0));
  const std::string name =
      JscValues::stringOf(context, JscValues::argument(context, count, arguments, 1));
  // Reading can fail in two ways: with a script exception, which is passed on untouched, or with
  // an empty result and no exception, which becomes a TypeError below.
  const auto value =
      engine->valueReader_->read(context, JscValues::argument(context, count, arguments, 2),
                                 "the value of property \"" + name + "\"", exception);
  if (*exception) return JSValueMakeUndefined(context);
  // Collects the refusal from either source, so that there is one place to throw. If the runtime
  // is gone it stays empty and the property is dropped without an error.
  std::optional<std::string> error;
  if (!value) {
    error = "the value of property \"" + name + "\" cannot be read";
  } else if (auto runtime = engine->runtime()) {
    error = runtime->setProperty(tag, name, *value);
  }
  if (error) return throwTypeError(context, *engine, *error, exception);
  return JSValueMakeUndefined(context);
}

// listen(tag, name, listener). A third argument that is not an object, such as null, takes the
// listener away: the runtime gets an empty callback and the slot a null listener.
JSValueRef JscNatives::listen(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                              const JSValueRef arguments[], JSValueRef* exception) {
  auto* engine = engineOf(context);
  auto runtime = engine ? engine->runtime() : nullptr;
  if (!runtime) return JSValueMakeUndefined(context);
  const ViewTag tag = JscValues::tagOf(context, JscValues::argument(context, count, arguments, 0));
  const std::string name =
      JscValues::stringOf(context, JscValues::argument(context, count, arguments, 1));
  JSValueRef listenerValue = JscValues::argument(context, count, arguments, 2);
  JSObjectRef listener = JSValueIsObject(context, listenerValue)
                             ? JSValueToObject(context, listenerValue, nullptr)
                             : nullptr;
  // The callback is installed once and stays while the element lives; a listener added
  // or removed later only changes what its slot holds.
  auto slot = engine->listenerSlot(tag, name);
  EventCallback callback;
  if (listener) {
    // The closure captures the slot rather than the listener object, so the runtime never holds a
    // script value and protection from the collector stays the engine's concern.
    std::weak_ptr<JscEngine*> token = engine->token_;
    callback = [token, slot](const Value& body) {
      assertMainQueue();
      if (auto self = token.lock()) (*self)->queueEvent(slot, body);
    };
  }
  // The runtime is asked before the slot changes, so a refused call leaves an earlier listener in
  // place.
  if (auto error = runtime->setEventCallback(tag, name, callback)) {
    // listenerSlot may have made this slot just now for a name the runtime does not accept.
    // Dropping it when it holds no listener keeps refused names from piling up in the map.
    if (!slot->listener) engine->listeners_.erase({tag, name});
    return throwTypeError(context, *engine, *error, exception);
  }
  engine->listen(*slot, listener);
  return JSValueMakeUndefined(context);
}

// setFrame(tag, x, y, width, height).
JSValueRef JscNatives::setFrame(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef* exception) {
  auto* engine = engineOf(context);
  auto runtime = engine ? engine->runtime() : nullptr;
  if (!runtime) return JSValueMakeUndefined(context);
  const ViewTag tag = JscValues::tagOf(context, JscValues::argument(context, count, arguments, 0));
  double numbers[4] = {};
  // Argument 0 is the tag, so numbers[i] comes from argument i + 1. The first failed conversion
  // ends the call, and the view keeps its old frame.
  for (std::size_t i = 0; i < 4; ++i) {
    numbers[i] =
        JSValueToNumber(context, JscValues::argument(context, count, arguments, i + 1), exception);
    if (*exception) return JSValueMakeUndefined(context);
  }
  if (auto error =
          runtime->setViewFrame(tag, CGRectMake(numbers[0], numbers[1], numbers[2], numbers[3]))) {
    return throwTypeError(context, *engine, *error, exception);
  }
  return JSValueMakeUndefined(context);
}

JSValueRef JscNatives::removeElement(JSContextRef context, JSObjectRef, JSObjectRef,
                                     std::size_t count, const JSValueRef arguments[], JSValueRef*) {
  // The tags whose listeners went: the element's and those of the elements made under it,
  // which go with it.
  Value forgotten = Value::array();
  if (auto* engine = engineOf(context)) {
    const ViewTag tag =
        JscValues::tagOf(context, JscValues::argument(context, count, arguments, 0));
    // Done before the view is removed and outside the runtime check, so the element's listeners
    // go, and its tag is reported, even when the runtime no longer exists.
    engine->forgetListeners(tag);
    forgotten.push_back(tag);
    if (auto runtime = engine->runtime()) {
      for (ViewTag removed : runtime->removeView(tag)) {
        engine->forgetListeners(removed);
        // The element's own tag is in the list already. If removing 5 makes removeView give 5, 6
        // and 7, the script gets [5,6,7] and not 5 twice.
        if (removed != tag) forgotten.push_back(removed);
      }
    }
  }
  return JscValues::fromJSON(context, JscValues::dump(forgotten));
}

// Describes the commands by module, for example
// {"VideoManager":[{"name":"getCurrentPosition","promise":true}]}. Without a runtime the result is
// an empty object.
JSValueRef JscNatives::modules(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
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
  return JscValues::fromJSON(context, JscValues::dump(modules));
}

// call(module, name, arguments, site) gives a promise, or undefined for a command that has none.
// All checks and conversions come before the promise is made and the command queued, so a call
// that throws leaves nothing pending and never reaches the component.
JSValueRef JscNatives::call(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
  auto* engine = engineOf(context);
  auto runtime = engine ? engine->runtime() : nullptr;
  if (!runtime) return JSValueMakeUndefined(context);
  const std::string module =
      JscValues::stringOf(context, JscValues::argument(context, count, arguments, 0));
  const std::string name =
      JscValues::stringOf(context, JscValues::argument(context, count, arguments, 1));
  const std::string fullName = module + "." + name;
  const MethodDeclaration* method = nullptr;
  for (const auto& m : runtime->methods(module)) {
    if (m.name == name) method = &m;
  }
  if (!method) return throwTypeError(context, *engine, fullName + " is not a command", exception);
  const auto values =
      engine->valueReader_->read(context, JscValues::argument(context, count, arguments, 2),
                                 "the arguments of " + fullName, exception);
  if (*exception) return JSValueMakeUndefined(context);
  if (!values || !values->is_array()) {
    return throwTypeError(context, *engine, "the arguments of " + fullName + " cannot be read",
                          exception);
  }
  // The count must match exactly, as nothing is filled in or ignored. For a command declared with
  // a tag and one value, [7] fails with "takes 2 arguments (the view tag first), not 1".
  if (values->size() != method->arguments.size()) {
    return throwTypeError(context, *engine,
                          fullName + " takes " + std::to_string(method->arguments.size()) +
                              " arguments (the view tag first), not " +
                              std::to_string(values->size()),
                          exception);
  }
  // Conversion happens here, on the main queue, so that the closure sent to the command queue
  // carries native values only and never touches the script's objects from another thread.
  std::vector<ConvertedValue> converted;
  for (std::size_t i = 0; i < method->arguments.size(); ++i) {
    // Positions in the message count from 1: a bad view tag, at index 0, is reported as argument
    // 1.
    auto value = convertValue(method->arguments[i], (*values)[i]);
    if (!value) {
      return throwTypeError(context, *engine,
                            "argument " + std::to_string(i + 1) + " of " + fullName +
                                " must be a " + propTypeName(method->arguments[i]) + ", not " +
                                JscValues::dump((*values)[i]),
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
    // The engine has set `exception` in this case. Returning here means that no command is kept or
    // sent without a promise to settle.
    if (!promise) return JSValueMakeUndefined(context);
    answer = promise;
    // The command is registered before it is queued, so that even an immediate answer finds its
    // entry. Other threads are given only the id; the two script functions stay with the engine.
    const std::int64_t id = engine->keepCommand(
        resolveFunction, rejectFunction, fullName,
        JscValues::stringOf(context, JscValues::argument(context, count, arguments, 3)));
    std::weak_ptr<JscEngine*> token = engine->token_;
    // The component may answer on any thread: the answer moves to the main queue.
    auto settle = [token, id](bool ok, std::string payload) {
      DispatchQueue::main().async([token, id, ok, payload = std::move(payload)] {
        if (auto self = token.lock()) (*self)->settleCommand(id, ok, payload);
      });
    };
    // Both outcomes travel as JSON text: the result itself, or a reason with `code` and `message`.
    // Text can cross threads, and it becomes a script value only once back on the main queue.
    std::tie(resolve, reject) = makePromiseCallbacks(
        [settle](const Value& result) { settle(true, JscValues::dump(result)); },
        [settle](const std::string& code, const std::string& message, NSErrorPtr error) {
          Value reason{{"code", code}, {"message", message}};
          // The "error" key is present only when the component gave a native error. Its optional
          // texts become empty strings, so a handler that finds the object finds all five keys.
          if (error) {
            // The same keys as the "error" of onVideoError.
            reason["error"] = Value{
                {"domain", error->domain},
                {"code", error->code},
                {"localizedDescription", error->localizedDescription},
                {"localizedFailureReason", error->localizedFailureReason.value_or("")},
                {"localizedRecoverySuggestion", error->localizedRecoverySuggestion.value_or("")}};
          }
          settle(false, JscValues::dump(reason));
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
    // Runs off the main queue. For a command without a promise, `resolve` and `reject` are still
    // the default-constructed values from above.
    invoke(converted, resolve, reject);
    DispatchQueue::main().async([token, arrived = std::move(inFlight)]() mutable {
      // Let go before the check, because this activity itself counts as work: checked first, it
      // would make the application look busy. It is released even when the engine is gone.
      arrived.reset();
      if (auto self = token.lock()) (*self)->checkFinished();
    });
  });
  return answer;
}

// screen(): {width, height, scale}, the main screen's size in points and its pixels a point.
JSValueRef JscNatives::screen(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                              const JSValueRef[], JSValueRef*) {
  // Needs neither the engine nor the runtime, so it answers even after an uncaught error.
  const UIScreen& main = UIScreen::mainScreen();
  const CGRect bounds = main.bounds();
  return JscValues::fromJSON(context, JscValues::dump(Value{{"width", bounds.size.width},
                                                            {"height", bounds.size.height},
                                                            {"scale", main.scale()}}));
}

JSValueRef JscNatives::exit(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
  if (auto* engine = engineOf(context)) {
    const double status =
        JSValueToNumber(context, JscValues::argument(context, count, arguments, 0), exception);
    // The prelude hands an int32 (status | 0).
    if (!*exception) engine->finish(std::isfinite(status) ? int(std::clamp(status, -1e9, 1e9)) : 1);
  }
  return JSValueMakeUndefined(context);
}

// JavaScriptCore calls this with the promise and then the reason, hence argument 1.
JSValueRef JscNatives::unhandledRejection(JSContextRef context, JSObjectRef, JSObjectRef,
                                          std::size_t count, const JSValueRef arguments[],
                                          JSValueRef*) {
  // The silenced check is skipped here, so a rejection reaches uncaught() even after an earlier
  // error.
  if (auto* engine = JscEngine::forContext(context)) {
    engine->uncaught("Uncaught (in promise) ", JscValues::argument(context, count, arguments, 1),
                     /*rejection=*/true);
  }
  return JSValueMakeUndefined(context);
}

// The prelude knows this function as "uncaught" and passes the error as the only argument read.
// Once the engine is silenced, further reports are ignored.
JSValueRef JscNatives::reportUncaught(JSContextRef context, JSObjectRef, JSObjectRef,
                                      std::size_t count, const JSValueRef arguments[],
                                      JSValueRef*) {
  if (auto* engine = engineOf(context)) {
    engine->uncaught("Uncaught ", JscValues::argument(context, count, arguments, 0));
  }
  return JSValueMakeUndefined(context);
}

// Bridges the C API to the engine's current `Work`: called as a script function, it makes
// everything the work does part of one outermost call.
JSValueRef JscNatives::runWork(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                               const JSValueRef[], JSValueRef*) {
  JscEngine* found = JscEngine::forContext(context);
  // work_ is null when no entry is under way, and the call then does nothing.
  if (!found || !found->work_) return JSValueMakeUndefined(context);
  JscEngine& engine = *found;
  // Errors of the work are caught in a local variable instead of being passed to the caller. They
  // are thus reported before this function returns, ahead of the promise jobs, which run when the
  // outermost call ends.
  JSValueRef exception = nullptr;
  (*engine.work_)(context, &exception);
  if (exception) engine.uncaught("Uncaught ", exception);
  return JSValueMakeUndefined(context);
}

// The returned object is not protected from the collector here; a caller that stores it beyond the
// stack has to protect it or make it reachable from the script.
JSObjectRef JscNatives::makeNatives(JSContextRef context) {
  // The keys are the names the script side uses and can differ from the C++ ones, so renaming one
  // breaks its callers in the prelude.
  const std::pair<const char*, Callback> functions[] = {
      {"print", print},
      {"mapStack", mapStack},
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
    // The same name serves as the function's own name and as its key on the object.
    const JsString key(name);
    JscValues::setProperty(context, natives, name,
                           JSObjectMakeFunctionWithCallback(context, key.get(), callback));
  }
  return natives;
}
