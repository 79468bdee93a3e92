#pragma once

#include "platform/Foundation/NSError.h"

// When a request the HTTP layer could not serve (HttpLayerLoad::failure) fails the item. A
// network source is read through the layer, and what fails there for good fails the item
// with the layer's error, whatever the readers make of it:
//
//   failure of the source's own URL, before the item is ready ──> the load fails
//   any other failure (a playlist, a segment, a key)
//     playback has begun ──────────────────────────────────────> fails to play to its end
//     not yet ──> held ──> playback begins ──────────────────────> fails to play to its end
//                    └───> mpv reaches the end without it ───────> fails to play to its end
//
// Playback has begun once the player asked the ready item to play and the position moved:
// whoever listens for the failure starts listening when it has heard that the item loaded,
// which it may hear after mpv has read (and failed) well ahead; readiness alone is too soon.
// While a failure is held and the item is ready, the playback watches the position (the
// `watch` of an action, asked once). Main queue only, like the playback that owns it.
class MpvNetworkFailureRule {
 public:
  struct Action {
    // Fail the item with this error now (null: not now).
    NSErrorPtr fail;
    // Start watching the position for the playback's beginning.
    bool watch = false;
  };

  // A request failed for good; `loaded`: the item is ready, `ofSource`: the request was the
  // source's own URL.
  Action failed(NSErrorPtr error, bool loaded, bool ofSource);
  // The item became ready.
  Action ready();
  // The position mpv told while watched, with whether the item is ready and its player asks
  // it to play. Once playback has begun the watch ends (`begun`), and a held failure is due.
  struct Moved {
    bool begun = false;
    NSErrorPtr fail;
  };
  Moved positionChanged(double position, bool loaded, bool playing);
  // mpv reached the end: the held failure, due now instead of the end (null when none).
  NSErrorPtr takeHeld();
  bool holding() const { return held_ != nullptr; }

 private:
  bool beginWatching();

  NSErrorPtr held_;
  bool watching_ = false;
  bool begun_ = false;
};
