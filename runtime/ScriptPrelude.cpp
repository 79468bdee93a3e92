#include "runtime/ScriptPrelude.h"

// ES5 only: the engine has no arrow functions, classes, let or for-of.
const char* ScriptPrelude() {
  return R"JS(
(function (global) {
  "use strict";
  var native = global.__native;
  delete global.__native;

  // --- Jobs (microtasks): run after each entry from the main run loop, before it returns.
  var jobs = [];
  function enqueueJob(job) { jobs.push(job); }

  // --- Promise (Promises/A+, with the ES2015 statics) ---------------------------------
  var PENDING = 0, FULFILLED = 1, REJECTED = 2;
  var unhandled = [];

  function isObjectLike(x) {
    return x !== null && (typeof x === "object" || typeof x === "function");
  }

  function Promise(executor) {
    if (!(this instanceof Promise)) throw new TypeError("Promise must be called with new");
    if (typeof executor !== "function") throw new TypeError("Promise resolver is not a function");
    this._state = PENDING;
    this._value = undefined;
    this._reactions = [];
    this._handled = false;
    var fns = resolvingFunctions(this);
    try {
      executor(fns.resolve, fns.reject);
    } catch (e) {
      fns.reject(e);
    }
  }

  function resolvingFunctions(promise) {
    var done = false;
    return {
      resolve: function (value) {
        if (done) return;
        done = true;
        resolvePromise(promise, value);
      },
      reject: function (reason) {
        if (done) return;
        done = true;
        settle(promise, REJECTED, reason);
      }
    };
  }

  function resolvePromise(promise, x) {
    if (x === promise) {
      settle(promise, REJECTED, new TypeError("A promise cannot be resolved with itself"));
      return;
    }
    if (isObjectLike(x)) {
      var then;
      try {
        then = x.then;
      } catch (e) {
        settle(promise, REJECTED, e);
        return;
      }
      if (typeof then === "function") {
        enqueueJob(function () {
          var fns = resolvingFunctions(promise);
          try {
            then.call(x, fns.resolve, fns.reject);
          } catch (e) {
            fns.reject(e);
          }
        });
        return;
      }
    }
    settle(promise, FULFILLED, x);
  }

  function settle(promise, state, value) {
    if (promise._state !== PENDING) return;
    promise._state = state;
    promise._value = value;
    var reactions = promise._reactions;
    promise._reactions = null;
    if (state === REJECTED && !promise._handled) unhandled.push(promise);
    for (var i = 0; i < reactions.length; i++) scheduleReaction(promise, reactions[i]);
  }

  function scheduleReaction(promise, reaction) {
    enqueueJob(function () {
      var fulfilled = promise._state === FULFILLED;
      var handler = fulfilled ? reaction.onFulfilled : reaction.onRejected;
      if (typeof handler !== "function") {
        (fulfilled ? reaction.resolve : reaction.reject)(promise._value);
        return;
      }
      var result;
      try {
        result = handler(promise._value);
      } catch (e) {
        reaction.reject(e);
        return;
      }
      reaction.resolve(result);
    });
  }

  Promise.prototype.then = function (onFulfilled, onRejected) {
    if (!(this instanceof Promise)) throw new TypeError("then called on a non-promise");
    var reaction = { onFulfilled: onFulfilled, onRejected: onRejected };
    var child = new Promise(function (resolve, reject) {
      reaction.resolve = resolve;
      reaction.reject = reject;
    });
    this._handled = true;
    if (this._state === PENDING) this._reactions.push(reaction);
    else scheduleReaction(this, reaction);
    return child;
  };
  Promise.prototype["catch"] = function (onRejected) {
    return this.then(undefined, onRejected);
  };
  Promise.prototype["finally"] = function (onFinally) {
    if (typeof onFinally !== "function") return this.then(onFinally, onFinally);
    return this.then(function (value) {
      return Promise.resolve(onFinally()).then(function () { return value; });
    }, function (reason) {
      return Promise.resolve(onFinally()).then(function () { throw reason; });
    });
  };
  Promise.resolve = function (value) {
    if (value instanceof Promise) return value;
    return new Promise(function (resolve) { resolve(value); });
  };
  Promise.reject = function (reason) {
    return new Promise(function (resolve, reject) { reject(reason); });
  };
  function toArray(iterable) {
    if (!Array.isArray(iterable)) throw new TypeError("expected an array of promises");
    return iterable;
  }
  Promise.all = function (iterable) {
    return new Promise(function (resolve, reject) {
      var items = toArray(iterable), results = new Array(items.length), left = items.length;
      if (left === 0) resolve(results);
      items.forEach(function (item, i) {
        Promise.resolve(item).then(function (value) {
          results[i] = value;
          if (--left === 0) resolve(results);
        }, reject);
      });
    });
  };
  Promise.allSettled = function (iterable) {
    return Promise.all(toArray(iterable).map(function (item) {
      return Promise.resolve(item).then(function (value) {
        return { status: "fulfilled", value: value };
      }, function (reason) {
        return { status: "rejected", reason: reason };
      });
    }));
  };
  Promise.race = function (iterable) {
    return new Promise(function (resolve, reject) {
      toArray(iterable).forEach(function (item) {
        Promise.resolve(item).then(resolve, reject);
      });
    });
  };
  global.Promise = Promise;

  // Runs every job, then answers the reason of the first promise rejected without a
  // handler (the engine treats it as an uncaught error), or nothing.
  function drainJobs() {
    for (var i = 0; i < jobs.length; i++) {
      var job = jobs[i];
      jobs[i] = undefined;
      job();
    }
    jobs.length = 0;
    var found = unhandled.filter(function (p) { return !p._handled; });
    unhandled = [];
    if (found.length) return { reason: found[0]._value };
    return undefined;
  }

  // --- Timers -------------------------------------------------------------------------
  var timers = {};
  var timerCount = 0;
  var nextTimerId = 1;
  function addTimer(callback, delay, args, repeat, name) {
    if (typeof callback !== "function") throw new TypeError(name + " needs a function");
    delay = Number(delay);
    if (!(delay >= 0)) delay = 0;
    if (repeat && delay < 1) delay = 1;
    var id = nextTimerId++;
    timers[id] = { callback: callback, delay: delay, args: args, repeat: repeat };
    timerCount++;
    native.setTimer(id, delay);
    return id;
  }
  function clearTimer(id) {
    if (timers.hasOwnProperty(id)) {
      delete timers[id];
      timerCount--;
    }
  }
  global.setTimeout = function (callback, delay) {
    return addTimer(callback, delay, Array.prototype.slice.call(arguments, 2), false,
                    "setTimeout");
  };
  global.setInterval = function (callback, delay) {
    return addTimer(callback, delay, Array.prototype.slice.call(arguments, 2), true,
                    "setInterval");
  };
  global.clearTimeout = clearTimer;
  global.clearInterval = clearTimer;
  function fireTimer(id) {
    var timer = timers[id];
    if (!timer) return;
    if (timer.repeat) native.setTimer(id, timer.delay);
    else clearTimer(id);
    timer.callback.apply(undefined, timer.args);
  }

  // --- console ------------------------------------------------------------------------
  function show(value) {
    if (typeof value === "string") return value;
    if (value instanceof Error) return value.stack || String(value);
    if (typeof value === "function") return "[Function " + (value.name || "anonymous") + "]";
    if (value === undefined) return "undefined";
    try {
      var text = JSON.stringify(value);
      return text === undefined ? String(value) : text;
    } catch (e) {
      return String(value);
    }
  }
  function writer(level) {
    return function () {
      var parts = [];
      for (var i = 0; i < arguments.length; i++) parts.push(show(arguments[i]));
      native.print(level, parts.join(" "));
    };
  }
  global.console = {
    log: writer("log"), info: writer("log"), debug: writer("log"),
    warn: writer("warn"), error: writer("error")
  };

  // --- The runtime: registered modules, views, properties, events, commands -------------
  var apps = {};
  var Kavri = {};
  global.Kavri = Kavri;
  // The application's start function, called with (initialProps, rootViewTag).
  Kavri.registerApp = function (name, start) {
    if (typeof start !== "function") throw new TypeError("registerApp needs a function");
    apps[name] = start;
  };

  // listeners[tag][event] is the function that hears that event of that view.
  var listeners = {};
  function checkTag(tag) {
    if (typeof tag !== "number") throw new TypeError("a view tag is a number, not " + show(tag));
  }
  function encode(value) {
    return JSON.stringify({ v: value });
  }
  Kavri.createElement = function (element, rootViewTag) {
    return native.createElement(String(element), Number(rootViewTag));
  };
  Kavri.setProperty = function (tag, name, value) {
    checkTag(tag);
    native.setProperty(tag, String(name), encode(value));
  };
  Kavri.setProperties = function (tag, props) {
    for (var name in props) {
      if (props.hasOwnProperty(name)) Kavri.setProperty(tag, name, props[name]);
    }
  };
  Kavri.addListener = function (tag, event, listener) {
    checkTag(tag);
    if (typeof listener !== "function") throw new TypeError("a listener of " + event + " must be a function");
    native.listen(tag, String(event), true);
    (listeners[tag] = listeners[tag] || {})[event] = listener;
  };
  Kavri.removeListener = function (tag, event) {
    checkTag(tag);
    native.listen(tag, String(event), false);
    if (listeners[tag]) delete listeners[tag][event];
  };
  Kavri.removeElement = function (tag) {
    checkTag(tag);
    delete listeners[tag];
    native.removeElement(tag);
  };
  function dispatchEvent(tag, event, payload) {
    var listener = listeners[tag] && listeners[tag][event];
    if (listener) listener(JSON.parse(payload));
  }

  // Native promises waiting for their command's answer.
  var pending = {};
  var nextPromiseId = 1;
  function commandError(code, message) {
    var error = new Error(message);
    error.code = code;
    return error;
  }
  function settleCommand(id, ok, payload) {
    var entry = pending[id];
    if (!entry) return;
    delete pending[id];
    var value = JSON.parse(payload);
    if (ok) entry.resolve(value);
    else entry.reject(commandError(value.code, value.message));
  }
  function makeMethod(module, name, isPromise) {
    return function () {
      var args = encode(Array.prototype.slice.call(arguments));
      if (!isPromise) {
        native.call(module, name, args, 0);
        return undefined;
      }
      var id = nextPromiseId++;
      var promise = new Promise(function (resolve, reject) {
        pending[id] = { resolve: resolve, reject: reject };
      });
      try {
        native.call(module, name, args, id);
      } catch (e) {
        delete pending[id];
        throw e;
      }
      return promise;
    };
  }
  // The command modules (Kavri.VideoManager, ...), installed once the runtime instance is
  // known, before the bundle runs.
  function installModules() {
    var declared = JSON.parse(native.modules());
    Object.keys(declared).forEach(function (module) {
      var methods = {};
      declared[module].forEach(function (method) {
        methods[method.name] = makeMethod(module, method.name, method.promise);
      });
      Kavri[module] = methods;
    });
  }

  // Ends the application with `status` (0 when absent) once the current script returns.
  Kavri.exit = function (status) {
    native.exit(status === undefined ? 0 : Number(status) | 0);
  };

  global.__kavri = {
    drainJobs: drainJobs,
    installModules: installModules,
    fireTimer: fireTimer,
    dispatchEvent: dispatchEvent,
    settleCommand: settleCommand,
    pendingTimers: function () { return timerCount; },
    runApplication: function (name, props, rootViewTag) {
      var start = apps[name];
      if (!start) throw new Error("No application registered as \"" + name + "\"");
      start(JSON.parse(props), rootViewTag);
    }
  };
})(this);
)JS";
}
