#pragma once

// The JavaScript that the engine evaluates before the bundle: timers, console and the
// script's side of the runtime (the global `Kavri`). Its source is one function
// expression; the engine calls it with the object of native functions and keeps the
// object of entry points it answers. Neither is reachable from the script.
const char* ScriptPrelude();
