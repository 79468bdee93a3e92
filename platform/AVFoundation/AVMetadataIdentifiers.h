/*
 * Names metadata by plain strings and builds an identifier from a key space and a key. The
 * constants fall into key spaces, common keys and ready-made identifiers, and the last have the
 * same "space/key" form that the function produces.
 */
#pragma once

#include <string>

// Metadata identifiers ("key space/key") and key spaces, as the device names them.
using AVMetadataIdentifier = std::string;
using AVMetadataKeySpace = std::string;
using AVMetadataKey = std::string;

inline const AVMetadataKeySpace AVMetadataKeySpaceCommon = "comn";
inline const AVMetadataKeySpace AVMetadataKeySpaceiTunes = "itsk";
inline const AVMetadataKeySpace AVMetadataKeySpaceHLSDateRange = "lsdr";
inline const AVMetadataKeySpace AVMetadataKeySpaceID3 = "org.id3";

inline const AVMetadataKey AVMetadataCommonKeyTitle = "title";
inline const AVMetadataKey AVMetadataCommonKeyArtist = "artist";
inline const AVMetadataKey AVMetadataCommonKeyDescription = "description";
inline const AVMetadataKey AVMetadataCommonKeyArtwork = "artwork";

inline const AVMetadataIdentifier AVMetadataCommonIdentifierTitle = "common/title";
inline const AVMetadataIdentifier AVMetadataCommonIdentifierArtist = "common/artist";
inline const AVMetadataIdentifier AVMetadataCommonIdentifierDescription = "common/description";
inline const AVMetadataIdentifier AVMetadataCommonIdentifierArtwork = "common/artwork";
inline const AVMetadataIdentifier AVMetadataIdentifieriTunesMetadataTrackSubTitle = "itsk/%A9st";

// The identifier of `key` in `keySpace`.
inline AVMetadataIdentifier AVMetadataIdentifierForKey(const AVMetadataKey& key,
                                                       const AVMetadataKeySpace& keySpace) {
  // The common key space is "comn" on its own but is spelled "common" inside an identifier:
  // "title" in "comn" gives "common/title", while "itsk" stays as it is. The key is appended
  // unchanged, without escaping.
  const std::string space = keySpace == AVMetadataKeySpaceCommon ? "common" : keySpace;
  return space + "/" + key;
}
