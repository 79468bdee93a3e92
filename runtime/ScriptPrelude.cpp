/*
 * Holds the JavaScript half of the script runtime as one string: a function that takes the
 * `native` bridge, installs the globals a bundle uses (timers, `console`, `Kavri`, wrapped error
 * constructors) and returns the functions the native side calls back. Script calls are checked
 * here and passed on to `native`; timers, key presses, screen changes and events return through
 * the returned object to callbacks kept in the closure's maps and sets. Those collections belong
 * to one evaluation of the text, so a second evaluation starts with none. `installModules` has to
 * run before a bundle uses a command module, and `learnShape` before `deliverNumbers` uses that
 * shape.
 */
#include "runtime/ScriptPrelude.h"

// Returns a string literal, so the caller must not free it; the text must not contain the raw
// string's closing delimiter. It has to be evaluated under a name starting with `prelude.js`,
// because stacks and `callSite` drop its own frames by that prefix. `learnShape` numbers shapes
// from 0 in call order, so native must count alike: if the first call has keys `a` and `b`, a
// buffer of 0, 5, 7 is heard as a=5, b=7. `native.numbers` is read once, so the buffer must stay
// the same object. A cleared timer still reaches `fireTimer`, which ignores its unknown id.
const char* ScriptPrelude() {
  return R"JS(
(native) => {
  "use strict";
  const global = globalThis;

  // --- Describing values: console lines and uncaught errors --------------------------
  const isError = (value) => value instanceof Error ||
      (value !== null && typeof value === "object" && typeof value.stack === "string");

  // A stack with the frames of the prelude left out and each place of a bundle that has a
  // source map written as the place in its source ("format@/app/src/debug.ts:7:5").
  const ownFrames = (stack) => String(stack || "").split("\n").filter((frame) => {
    const place = frame.slice(frame.lastIndexOf("@") + 1);
    return frame !== "" && !place.startsWith("prelude.js");
  });
  const mapFrames = (stack) => {
    const frames = ownFrames(stack);
    return frames.length ? native.mapStack(frames.join("\n")).split("\n") : [];
  };

  // An error's "Name: message" line, then its stack one frame a line. The frames of the
  // native side at the bottom (how the run loop entered the script) are left out.
  const describeError = (error) => {
    let text;
    try {
      text = String(error);
    } catch (e) {
      text = "Error";
    }
    const frames = mapFrames(error.stack);
    while (frames.length && frames[frames.length - 1].endsWith("@[native code]")) frames.pop();
    if (!frames.length && error.sourceURL !== undefined &&
        !String(error.sourceURL).startsWith("prelude.js")) {
      frames.push(native.mapStack(`${error.sourceURL}:${error.line}:${error.column}`));
    }
    return [text, ...frames.map((frame) => `    ${frame}`)].join("\n");
  };

  // Values as JSON shows them, except what JSON cannot show: a Map as
  // `Map(1) {"k" => 1}`, a Set as `Set(2) {1, 2}`, an error inside a value as
  // `[TypeError: message]`, an instance of a class as `Point {"x":1,"y":2}`, a function as
  // `[Function name]`, undefined as `undefined`.
  const plainPrototypes = new Set([Object.prototype, Array.prototype, null]);
  const className = (value) => {
    const prototype = Object.getPrototypeOf(value);
    if (plainPrototypes.has(prototype)) return undefined;
    const name = prototype.constructor?.name;
    return typeof name === "string" && name !== "" ? name : "Object";
  };
  const format = (value) => {
    const shown = [];
    const mark = (text) => `\u0001${shown.push(text) - 1}\u0001`;
    const special = (key, item) => {
      if (typeof item === "function") return mark(`[Function ${item.name || "anonymous"}]`);
      if (item === null || typeof item !== "object") return item;
      if (item instanceof Map) {
        const entries = [...item].map(([k, v]) => `${format(k)} => ${format(v)}`);
        return mark(`Map(${item.size}) {${entries.join(", ")}}`);
      }
      if (item instanceof Set) {
        return mark(`Set(${item.size}) {${[...item].map(format).join(", ")}}`);
      }
      if (item instanceof Number || item instanceof String || item instanceof Boolean) return item;
      if (isError(item)) return mark(`[${String(item)}]`);
      const name = ArrayBuffer.isView(item) || item instanceof Date ? undefined : className(item);
      if (name !== undefined) return mark(`${name} ${format({ ...item })}`);
      return item;
    };
    if (value === undefined) return "undefined";
    const text = JSON.stringify(value, special);
    if (text === undefined) return String(value);
    return text.replace(/"\\u0001(\d+)\\u0001"/g, (_, index) => shown[Number(index)]);
  };

  const describe = (value) => {
    if (typeof value === "string") return value;
    if (isError(value)) return describeError(value);
    try {
      return format(value);
    } catch (e) {
      return String(value);
    }
  };

  // Errors the script makes (new Error(...), new TypeError(...), a class extending one)
  // carry their stack as the source map names it: the constructors are wrapped, with the
  // same prototypes, so instanceof and constructor stay what they were. Errors the engine
  // itself throws are mapped where they are printed.
  const mapOwnStack = (error) => {
    if (typeof error.stack !== "string") return;
    const frames = mapFrames(error.stack);
    // Reflect.construct's own frame comes first, and a class's implicit constructor has
    // no place: what tells nothing goes.
    while (frames.length && (frames[0].endsWith("[native code]") || frames[0].endsWith("@"))) {
      frames.shift();
    }
    error.stack = frames.join("\n");
    const top = /^(?:.*@)?(.*):(\d+):(\d+)$/.exec(frames[0] || "");
    if (top) {
      error.sourceURL = top[1];
      error.line = Number(top[2]);
      error.column = Number(top[3]);
    }
  };
  const wrapError = (Original, Parent) => {
    const Wrapped = function (...args) {
      const error = Reflect.construct(Original, args, new.target ?? Wrapped);
      mapOwnStack(error);
      return error;
    };
    Object.defineProperty(Wrapped, "name", { value: Original.name });
    Object.defineProperty(Wrapped, "length", { value: Original.length });
    Object.defineProperty(Wrapped, "prototype", { value: Original.prototype });
    for (const key of Object.getOwnPropertyNames(Original)) {
      if (key === "name" || key === "length" || key === "prototype") continue;
      Object.defineProperty(Wrapped, key, {
        get: () => Original[key], set: (v) => { Original[key] = v; }, configurable: true,
      });
    }
    if (Parent) Object.setPrototypeOf(Wrapped, Parent);
    Object.defineProperty(Original.prototype, "constructor", {
      value: Wrapped, writable: true, configurable: true,
    });
    global[Original.name] = Wrapped;
    return Wrapped;
  };
  {
    const BaseError = wrapError(Error);
    for (const Kind of [TypeError, RangeError, SyntaxError, ReferenceError, EvalError, URIError,
                        AggregateError]) {
      wrapError(Kind, BaseError);
    }
  }

  // --- Timers: on the main run loop's clock ---------------------------------------------
  const timers = new Map();
  let nextTimerId = 1;

  const addTimer = (callback, delay, args, repeat, name) => {
    if (typeof callback !== "function") throw new TypeError(`${name} needs a function`);
    delay = Number(delay);
    if (!(delay >= 0)) delay = 0;
    if (repeat && delay < 1) delay = 1;
    const id = nextTimerId++;
    timers.set(id, { callback, delay, args, repeat });
    native.setTimer(id, delay);
    return id;
  };
  const clearTimer = (id) => { timers.delete(id); };
  const fireTimer = (id) => {
    const timer = timers.get(id);
    if (!timer) return;
    if (timer.repeat) native.setTimer(id, timer.delay);
    else timers.delete(id);
    timer.callback(...timer.args);
  };

  global.setTimeout = (callback, delay, ...args) =>
    addTimer(callback, delay, args, false, "setTimeout");
  global.setInterval = (callback, delay, ...args) =>
    addTimer(callback, delay, args, true, "setInterval");
  global.clearTimeout = clearTimer;
  global.clearInterval = clearTimer;

  // --- console --------------------------------------------------------------------------
  const writer = (level) => (...values) => native.print(level, values.map(describe).join(" "));
  global.console = {
    log: writer("log"), info: writer("log"), debug: writer("log"),
    warn: writer("warn"), error: writer("error"),
    // "Trace: <values>" and the stack of the place that called it, on standard error.
    trace: (...values) => {
      const frames = mapFrames(new Error().stack);
      while (frames.length && frames[frames.length - 1].endsWith("@[native code]")) frames.pop();
      const head = ["Trace:", ...values.map(describe)].join(" ");
      native.print("error", [head, ...frames.map((frame) => `    ${frame}`)].join("\n"));
    },
  };

  // --- Kavri: registered applications ----------------------------------------------------
  const Kavri = {};
  global.Kavri = Kavri;
  const apps = new Map();

  // The application's start function, called with (initialProps, rootViewTag).
  Kavri.registerApp = (name, start) => {
    if (typeof start !== "function") throw new TypeError("registerApp needs a function");
    apps.set(String(name), start);
  };
  const runApplication = (name, props, rootViewTag) => {
    const start = apps.get(name);
    if (!start) {
      const names = [...apps.keys()];
      const shown = names.map((known) => `"${known}"`).join(", ");
      const choose = "kavri-app runs \"KavriApp\" unless --module NAME names another";
      const told = names.length === 0
          ? `registered no application: call Kavri.registerApp("${name}", start).`
          : names.length === 1
          ? `registered ${shown}. ${choose}: run it with --module ${names[0]}, or register it ` +
            `as "${name}".`
          : `registered ${shown}. ${choose}: choose one with --module NAME, or register one ` +
            `as "${name}".`;
      throw new Error(`No application registered as "${name}": the bundle ${told}`);
    }
    start(props, rootViewTag);
  };

  // --- Kavri: elements, properties, events -----------------------------------------------
  const checkTag = (tag) => {
    if (typeof tag !== "number") throw new TypeError(`a view tag is a number, not ${describe(tag)}`);
  };

  // A new element of the kind `element` on top of the children of `parentTag` (the root view's
  // tag, or any element's).
  Kavri.createElement = (element, parentTag) =>
    native.createElement(String(element), Number(parentTag));

  // A source given by its URI alone: an http or https URI is a network source, a URI with
  // another scheme a URL of a local asset ("ph://" photo-library references aside, which
  // the element tells by themselves), and anything else the name of a bundle resource.
  // Fills the flag in on a copy of the map when the script gave neither flag; a flag the
  // script gave is never changed.
  const sourceByURI = (src) => {
    if (src === null || typeof src !== "object" || Array.isArray(src)) return src;
    if (typeof src.uri !== "string" || src.isNetwork !== undefined || src.isAsset !== undefined) {
      return src;
    }
    const scheme = /^([A-Za-z][A-Za-z0-9+.\-]*):/.exec(src.uri)?.[1].toLowerCase();
    if (scheme === undefined || scheme === "ph") return src;
    return scheme === "http" || scheme === "https" ? { ...src, isNetwork: true }
                                                   : { ...src, isAsset: true };
  };
  Kavri.setProperty = (tag, name, value) => {
    checkTag(tag);
    name = String(name);
    native.setProperty(tag, name, name === "src" ? sourceByURI(value) : value);
  };
  Kavri.setProperties = (tag, props) => {
    for (const [name, value] of Object.entries(props)) Kavri.setProperty(tag, name, value);
  };

  // Any number of listeners per event of an element, called in the order added; the
  // element has one callback per event, which calls them in turn (the same function added
  // twice listens once). What one listener throws is an uncaught error: the listeners after
  // it do not hear that event. A listener removed by an earlier one, while an event is
  // delivered, does not hear it; one added then hears the next event.
  const listeners = new Map();  // tag -> Map(event -> [listener, ...])
  const listenersOf = (tag, event) => listeners.get(tag)?.get(event);
  const fanOut = (tag, event) => (payload) => {
    const current = listenersOf(tag, event);
    if (!current) return;
    for (const listener of [...current]) {
      if (current.includes(listener)) listener(payload);
    }
  };
  Kavri.addListener = (tag, event, listener) => {
    checkTag(tag);
    event = String(event);
    if (typeof listener !== "function") {
      throw new TypeError(`a listener of ${event} must be a function`);
    }
    const current = listenersOf(tag, event);
    if (current) {
      if (!current.includes(listener)) current.push(listener);
      return;
    }
    native.listen(tag, event, fanOut(tag, event));  // throws for an unknown event or tag
    if (!listeners.has(tag)) listeners.set(tag, new Map());
    listeners.get(tag).set(event, [listener]);
  };
  // Removes `listener` from the event, or every listener of the event when none is given.
  Kavri.removeListener = (tag, event, listener) => {
    checkTag(tag);
    event = String(event);
    const current = listenersOf(tag, event);
    if (listener !== undefined) {
      if (typeof listener !== "function") {
        throw new TypeError(`a listener of ${event} is a function, not ${describe(listener)}`);
      }
      const index = current ? current.indexOf(listener) : -1;
      if (index < 0) return;
      current.splice(index, 1);
      if (current.length) return;
    }
    if (current) current.length = 0;  // a delivery under way calls none of them
    listeners.get(tag)?.delete(event);
    if (listeners.get(tag)?.size === 0) listeners.delete(tag);
    native.listen(tag, event, null);
  };
  // Places the element on the screen: {x, y, width, height} in screen points, from the
  // screen's top-left corner. Until the script places it, an element fills the screen.
  Kavri.setFrame = (tag, frame) => {
    checkTag(tag);
    if (frame === null || typeof frame !== "object") {
      throw new TypeError(`a frame is {x, y, width, height}, not ${describe(frame)}`);
    }
    const numbers = ["x", "y", "width", "height"].map((key) => {
      const value = frame[key];
      if (typeof value !== "number" || !Number.isFinite(value)) {
        const shown = typeof value === "number" ? String(value) : describe(value);
        throw new TypeError(`the frame's ${key} must be a finite number, not ${shown}`);
      }
      if ((key === "width" || key === "height") && value < 0) {
        throw new TypeError(`the frame's ${key} cannot be negative: ${value}`);
      }
      return value;
    });
    native.setFrame(tag, ...numbers);
  };

  // --- Kavri: the remote ----------------------------------------------------------------
  // Every press of a remote's button, by its name ("upArrow", "downArrow", "leftArrow",
  // "rightArrow", "select", "menu", "playPause"), after the controls of an element have
  // had it, with {repeat, repeatCount}: a button held down presses again and again, each
  // repeat with repeat true and repeatCount 1, 2, ... (0 and false for the first press).
  // Key-up listeners hear the button let go, with the repeatCount its hold reached (0 for
  // a tap), so a script tells a long press from taps. Listeners do not keep the application
  // running.
  const keyListeners = new Set();
  const keyUpListeners = new Set();
  const keySet = (set, what) => ({
    add: (listener) => {
      if (typeof listener !== "function") throw new TypeError(`a ${what} must be a function`);
      set.add(listener);
    },
    remove: (listener) => { set.delete(listener); },
  });
  const keys = keySet(keyListeners, "key listener");
  const keysUp = keySet(keyUpListeners, "key-up listener");
  Kavri.addKeyListener = keys.add;
  Kavri.removeKeyListener = keys.remove;
  Kavri.addKeyUpListener = keysUp.add;
  Kavri.removeKeyUpListener = keysUp.remove;
  const press = (name, repeatCount) => {
    for (const listener of [...keyListeners]) {
      if (keyListeners.has(listener)) listener(name, { repeat: repeatCount > 0, repeatCount });
    }
  };
  const release = (name, repeatCount) => {
    for (const listener of [...keyUpListeners]) {
      if (keyUpListeners.has(listener)) listener(name, { repeatCount });
    }
  };

  // --- Kavri: the screen ----------------------------------------------------------------
  // The screen's size in points and its scale (pixels a point), read when asked; listeners
  // hear it again each time it changes (the window resized, or made to cover the display).
  // Listeners do not keep the application running.
  Kavri.screen = () => native.screen();
  const screenListeners = new Set();
  Kavri.addScreenListener = (listener) => {
    if (typeof listener !== "function") throw new TypeError("a screen listener must be a function");
    screenListeners.add(listener);
  };
  Kavri.removeScreenListener = (listener) => { screenListeners.delete(listener); };
  const screenChanged = () => {
    for (const listener of [...screenListeners]) listener(native.screen());
  };

  // The element and the elements made under it leave the screen, with their listeners.
  Kavri.removeElement = (tag) => {
    checkTag(tag);
    for (const removed of native.removeElement(tag)) {
      for (const current of listeners.get(removed)?.values() ?? []) current.length = 0;
      listeners.delete(removed);
    }
  };

  // --- Kavri: commands ----------------------------------------------------------------
  // The rejections of commands (Errors the native side makes, with the component's code):
  // the command and the place in the script that sent it are kept aside, for the report of
  // a rejection nobody handles.
  const commandErrors = new WeakMap();
  const rememberCommand = (error, command, site) => {
    commandErrors.set(error, { command, site });
  };
  // "PLAYER_NOT_AVAILABLE from VideoManager.getCurrentPosition (app.js:12:5): Player is not
  // initialized." for a command's rejection; any other reason as describe has it.
  const describeRejection = (reason) => {
    const sent = reason !== null && typeof reason === "object" ? commandErrors.get(reason) : undefined;
    if (!sent) return describe(reason);
    const place = sent.site ? ` (${sent.site})` : "";
    return `${reason.code} from ${sent.command}${place}: ${reason.message}`;
  };

  // Where the script called the function that calls this: the first frame of the stack
  // outside the prelude, as "file:line:column" with the file's last path component.
  const callSite = () => {
    for (const frame of String(new Error().stack || "").split("\n")) {
      const place = frame.slice(frame.lastIndexOf("@") + 1);
      if (place === "" || place.startsWith("prelude.js") || place === "[native code]") continue;
      return place.slice(place.lastIndexOf("/") + 1);
    }
    return "";
  };

  // The command modules (Kavri.VideoManager, ...), installed once the runtime instance is
  // known, before the bundle runs. A promise command answers the engine's own Promise.
  const installModules = () => {
    for (const [module, methods] of Object.entries(native.modules())) {
      const commands = {};
      for (const { name, promise } of methods) {
        commands[name] = promise ? (...args) => native.call(module, name, args, callSite())
                                 : (...args) => native.call(module, name, args);
      }
      Kavri[module] = commands;
    }
  };

  // Ends the application with `status` (0 when absent) once the current script returns.
  Kavri.exit = (status) => {
    native.exit(status === undefined ? 0 : Number(status) | 0);
  };

  // Event payloads: as JSON text, read with the engine's own parser, or as numbers in the
  // buffer the native side shares (the index of the payload's keys, then its values) made
  // into an object by the function learnt for those keys.
  const parseJSON = JSON.parse;
  const quote = JSON.stringify;
  const makeFunction = Function;
  const numbers = native.numbers;
  const shapes = [];
  const hear = (listener, payload) => {
    try {
      listener(payload);
    } catch (error) {
      native.uncaught(error);
    }
  };
  return {
    describe,
    describeRejection,
    rememberCommand,
    installModules,
    runApplication,
    fireTimer,
    press,
    release,
    screenChanged,
    pendingTimers: () => timers.size,
    // An element's event: its listener hears the payload. What the listener throws is
    // reported before its promise jobs run.
    deliver: (listener, text) => hear(listener, parseJSON(text)),
    deliverNumbers: (listener) => hear(listener, shapes[numbers[0]](numbers)),
    learnShape: (keys) => {
      const entries = keys.map((key, i) => `${quote(key)}: n[${i + 1}]`);
      shapes.push(makeFunction("n", `return {${entries.join(", ")}};`));
    },
  };
}
)JS";
}
