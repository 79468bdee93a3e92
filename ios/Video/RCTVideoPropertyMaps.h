#pragma once

#include "platform/core/ValueShape.h"

// The keys the video element reads from its map and list properties, with the kinds it
// reads them as: what the records (VideoSource, CustomMetadata, TextTrack, Chapter,
// SelectedTrackCriteria, SubtitleStyle) take from the script's maps. Every key is optional
// and a value of another kind is read as missing. Declared with the properties for the
// script API's type declarations.
class RCTVideoPropertyMaps {
 public:
  static ValueShape src();
  static ValueShape textTracks();
  static ValueShape chapters();
  static ValueShape selectedTrack();
  static ValueShape subtitleStyle();
};
