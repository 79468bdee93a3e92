#pragma once

#include "ios/Video/RCTVideoEvents.h"
#include "platform/core/ValueShape.h"

// The shape of every payload the video element sends, one function per event property,
// named after it. The manager declares each event with its shape; the test runtime checks
// every payload the view builds against it, and the script API's type declarations print
// it, so what the code sends and what the declarations say cannot drift apart.
class RCTVideoEventPayloads {
 public:
#define RCT_VIDEO_EVENT_PAYLOAD(name, Name) static ValueShape name();
  RCT_VIDEO_EVENTS(RCT_VIDEO_EVENT_PAYLOAD)
#undef RCT_VIDEO_EVENT_PAYLOAD

  // Shared parts.
  static ValueShape target();        // the element's view tag (null while it has none)
  static ValueShape trackEntry();    // one audio or text track of the item
  static ValueShape textTrackMap();  // a map of the textTracks property, handed back as given
};
