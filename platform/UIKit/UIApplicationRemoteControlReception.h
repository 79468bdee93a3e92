#pragma once

#include <functional>

// The system's side of remote control (the desktop's media controls) hears each begin (true)
// and end (false) of the application's remote-control reception, including the end that
// UIApplication::reset() makes. One listener; an empty function removes it. Main queue only.
void UIApplicationSetRemoteControlReceptionListener(std::function<void(bool)> listener);
