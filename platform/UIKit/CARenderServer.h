#pragma once

#include <functional>

// What puts the layer tree on a display. Whoever shows the application's screen installs a
// render function; anything that changes what the screen shows (a layer moved, added,
// removed, hidden, a player's new picture) calls setNeedsRender, from any thread. The
// render function then runs once on the main queue for all the changes made until it runs.
// Without an installed function (tests, a headless application) nothing is posted.
class CARenderServer {
 public:
  // Main queue. An empty function uninstalls.
  static void install(std::function<void()> render);
  // Any thread.
  static void setNeedsRender();
};
