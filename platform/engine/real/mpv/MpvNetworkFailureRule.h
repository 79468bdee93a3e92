#pragma once

#include "platform/Foundation/NSError.h"

// When a request the HTTP layer could not serve for good (HttpLayerLoad::failure) fails the
// item. A network source is read through the layer, and what fails there fails the item with
// the layer's error, whatever the readers make of it:
//
//   the source's own URL failed before the item is ready, nothing of it received
//                                                   ──> the load fails at once
//   anything else (a playlist, a segment, a key, the source cut short)
//                                                   ──> held: the readers have what arrived
//       before the failure, and the layer fetches nothing more for the load; the item plays
//       that and fails to play to its end where it ends (the end rule, MpvSeekState), never
//       a skip and a normal end; mpv failing to open the file without the rest fails the load
//
// The first failure is the one reported. Main queue only, like the playback that owns it.
class MpvNetworkFailureRule {
 public:
  // A request failed for good; `loaded`: the item is ready, `ofSource`: the request was the
  // source's own URL, `nothingReceived`: no byte of the load arrived. The error to fail the
  // item with now; null when it is held.
  NSErrorPtr failed(NSErrorPtr error, bool loaded, bool ofSource, bool nothingReceived);
  // mpv reached the end: the held failure, due now instead of the end (null when none).
  NSErrorPtr takeHeld();
  bool holding() const { return held_ != nullptr; }

 private:
  NSErrorPtr held_;
};
