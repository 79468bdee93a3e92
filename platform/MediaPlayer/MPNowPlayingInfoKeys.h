#pragma once

#include <any>
#include <map>
#include <string>

// The now-playing information: property keys mapped to values of the kind each key
// documents. Values are held as std::any so that objects (the artwork) sit beside numbers
// and text, each keeping its own type.
using MPNowPlayingInfo = std::map<std::string, std::any>;

// Media item properties: title and artist (std::string), artwork
// (std::shared_ptr<MPMediaItemArtwork>), playback duration in seconds (double).
inline const std::string MPMediaItemPropertyTitle = "title";
inline const std::string MPMediaItemPropertyArtist = "artist";
inline const std::string MPMediaItemPropertyAlbumTitle = "albumTitle";
inline const std::string MPMediaItemPropertyArtwork = "artwork";
inline const std::string MPMediaItemPropertyPlaybackDuration = "playbackDuration";

// Now-playing properties: elapsed time in seconds (double), playback rate (float), whether
// the item is a live stream (bool).
inline const std::string MPNowPlayingInfoPropertyElapsedPlaybackTime =
    "MPNowPlayingInfoPropertyElapsedPlaybackTime";
inline const std::string MPNowPlayingInfoPropertyPlaybackRate =
    "MPNowPlayingInfoPropertyPlaybackRate";
inline const std::string MPNowPlayingInfoPropertyDefaultPlaybackRate =
    "MPNowPlayingInfoPropertyDefaultPlaybackRate";
inline const std::string MPNowPlayingInfoPropertyIsLiveStream =
    "MPNowPlayingInfoPropertyIsLiveStream";
// The desktop's own: the player's volume as a linear gain from 0 to 1 (float), for the
// desktop's media controls to show and set (MPChangePlaybackVolumeCommand).
inline const std::string MPNowPlayingInfoPropertyPlaybackVolume =
    "MPNowPlayingInfoPropertyPlaybackVolume";

// The value under `key` when it is there and of type T; null otherwise.
template <class T>
const T* MPNowPlayingInfoValue(const MPNowPlayingInfo& info, const std::string& key) {
  auto it = info.find(key);
  return it == info.end() ? nullptr : std::any_cast<T>(&it->second);
}
