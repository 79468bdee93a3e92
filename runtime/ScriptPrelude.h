#pragma once

// The JavaScript that the engine evaluates before the bundle: Promise, timers, console and
// the script's side of the runtime (the global `Kavri`).
// It reaches the native side only through the hidden global `__native`, and leaves the
// entry points the engine calls in the hidden global `__kavri`.
const char* ScriptPrelude();
