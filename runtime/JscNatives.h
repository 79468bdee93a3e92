#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>

class JscEngine;

// The functions of the object the prelude is called with (its `native`), and the function
// every entry runs inside. Each answers a value, or leaves an error in `exception`. They
// find their engine through the global context they run in.
struct JscNatives {
  using Callback = JSObjectCallAsFunctionCallback;
  static JscEngine* engineOf(JSContextRef context);
  static JSValueRef throwTypeError(JSContextRef context, JscEngine& engine,
                                   const std::string& message, JSValueRef* exception);
  static JSValueRef print(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                          const JSValueRef arguments[], JSValueRef*);
  static JSValueRef mapStack(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef*);
  static JSValueRef setTimer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef* exception);
  static JSValueRef createElement(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef* exception);
  static JSValueRef setProperty(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                const JSValueRef arguments[], JSValueRef* exception);
  // listen(tag, event, listener or null)
  static JSValueRef listen(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                           const JSValueRef arguments[], JSValueRef* exception);
  // setFrame(tag, x, y, width, height), the numbers checked by the prelude.
  static JSValueRef setFrame(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                             const JSValueRef arguments[], JSValueRef* exception);
  static JSValueRef removeElement(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                                  const JSValueRef arguments[], JSValueRef*);
  // The command modules: {"VideoManager": [{"name": "seekCmd", "promise": false}, ...]}.
  static JSValueRef modules(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                            const JSValueRef[], JSValueRef*);
  // call(module, method, arguments, site): undefined, or the command's promise. `site` is
  // where the script sent the command ("app.js:12:5"), for its rejection.
  static JSValueRef call(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception);
  // screen(): {width, height, scale}, the main screen's size in points and its pixels a point.
  static JSValueRef screen(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                           const JSValueRef[], JSValueRef*);
  static JSValueRef exit(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception);
  // The engine's report of a promise rejected with no handler: (promise, reason).
  static JSValueRef unhandledRejection(JSContextRef context, JSObjectRef, JSObjectRef,
                                       std::size_t count, const JSValueRef arguments[],
                                       JSValueRef*);
  // uncaught(error): an error the prelude caught where the script threw it (a listener's).
  static JSValueRef reportUncaught(JSContextRef context, JSObjectRef, JSObjectRef,
                                   std::size_t count, const JSValueRef arguments[], JSValueRef*);
  // The function every entry runs inside (see JscEngine::enter).
  static JSValueRef runWork(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t,
                            const JSValueRef[], JSValueRef*);
  static JSObjectRef makeNatives(JSContextRef context);
};
