#include "runtime/ScriptPrelude.h"

const char* ScriptPrelude() {
  return R"JS(
(native) => {
  "use strict";
  const global = globalThis;

  // --- Describing values: console lines and uncaught errors --------------------------
  const isError = (value) => value instanceof Error ||
      (value !== null && typeof value === "object" && typeof value.stack === "string");

  // An error's "Name: message" line, then its stack one frame a line. The frames of the
  // native side at the bottom (how the run loop entered the script) are left out.
  const describeError = (error) => {
    let text;
    try {
      text = String(error);
    } catch (e) {
      text = "Error";
    }
    const frames = String(error.stack || "").split("\n").filter((line) => line !== "");
    while (frames.length && frames[frames.length - 1].endsWith("@[native code]")) frames.pop();
    if (!frames.length && error.sourceURL !== undefined) {
      frames.push(`${error.sourceURL}:${error.line}:${error.column}`);
    }
    return [text, ...frames.map((frame) => `    ${frame}`)].join("\n");
  };

  const describe = (value) => {
    if (typeof value === "string") return value;
    if (isError(value)) return describeError(value);
    if (typeof value === "function") return `[Function ${value.name || "anonymous"}]`;
    if (value === undefined) return "undefined";
    try {
      const text = JSON.stringify(value);
      return text === undefined ? String(value) : text;
    } catch (e) {
      return String(value);
    }
  };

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
    if (!start) throw new Error(`No application registered as "${name}"`);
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

  Kavri.addListener = (tag, event, listener) => {
    checkTag(tag);
    if (typeof listener !== "function") {
      throw new TypeError(`a listener of ${event} must be a function`);
    }
    native.listen(tag, String(event), listener);
  };
  Kavri.removeListener = (tag, event) => {
    checkTag(tag);
    native.listen(tag, String(event), null);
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
  // had it. Listeners do not keep the application running.
  const keyListeners = new Set();
  Kavri.addKeyListener = (listener) => {
    if (typeof listener !== "function") throw new TypeError("a key listener must be a function");
    keyListeners.add(listener);
  };
  Kavri.removeKeyListener = (listener) => { keyListeners.delete(listener); };
  const press = (name) => {
    for (const listener of [...keyListeners]) listener(name);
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

  Kavri.removeElement = (tag) => {
    checkTag(tag);
    native.removeElement(tag);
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
