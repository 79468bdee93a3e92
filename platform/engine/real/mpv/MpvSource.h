#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVAssetTrack.h"
#include "platform/Foundation/NSError.h"
#include "platform/Foundation/NSURL.h"
#include "platform/net/HttpRequestRules.h"

class AVURLAsset;

// What mpv is asked to load for an asset: the media's location, the subtitle files a
// composition sideloads, the request rules of each network source (the HTTP layer applies
// them; mpv reads network sources through it), and the mpv track that plays each of the
// asset's tracks.
//
// A URL asset plays its URL. A composition plays the URL asset its video (or audio) comes
// from; its text tracks taken from other URL assets become external subtitle files. Only
// file, http and https URLs are accepted: mpv's other protocols (generated media, memory
// reads, edit lists...) would let a source string decide what the engine does.
//
// mpv numbers tracks per kind in stream order, then the external subtitle files after the
// embedded ones, in the order they were given; the asset's tracks of a kind are taken to be
// listed in the same stream order.
class MpvSource {
 public:
  enum class Kind { Video, Audio, Subtitle };
  struct TrackRef {
    Kind kind;
    int id;  // mpv's track id within the kind, from 1
    bool operator==(const TrackRef&) const = default;
  };

  // The source of a loaded asset, or why it cannot be played.
  static std::variant<MpvSource, NSErrorPtr> forAsset(const std::shared_ptr<AVAsset>& asset);
  // The request rules of a URL asset's options (AVURLAssetHTTPHeaderFieldsKey,
  // AVURLAssetHTTPCookiesKey).
  static HttpRequestRules requestRulesOf(const AVURLAsset& asset);

  // A file path or an http(s) URL.
  const std::string& location() const { return location_; }
  bool isNetwork() const { return network_; }
  const std::shared_ptr<AVURLAsset>& mediaAsset() const { return mediaAsset_; }
  const std::vector<std::string>& subtitleFiles() const { return subtitleFiles_; }
  // The media playlists of an HLS source's subtitle renditions, which the playback reads whole
  // and gives mpv as subtitle tracks of their own once the media is open (its own reader drops
  // cues of renditions not chosen from the start): each plays the rendition's track, numbered
  // after the embedded subtitles and the subtitle files. Known once the asset has loaded.
  const std::vector<std::string>& renditionPlaylists() const { return renditionPlaylists_; }
  // The request rules of the media's URL (network sources). Secrets: never log them.
  const HttpRequestRules& requestRules() const { return requestRules_; }
  // The request rules of the i-th subtitle file; absent for a local file.
  const std::optional<HttpRequestRules>& subtitleRequestRules(std::size_t i) const {
    return subtitleRules_.at(i);
  }

  // The mpv track that plays `track` (a track of the asset given to forAsset).
  std::optional<TrackRef> trackFor(const std::shared_ptr<AVAssetTrack>& track) const;

 private:
  struct Mapping {
    std::weak_ptr<AVAssetTrack> track;
    TrackRef ref;
  };
  void mapTracksOf(const AVAsset& asset);
  void mapSubtitleRenditions();
  std::optional<TrackRef> embeddedTrackFor(const std::shared_ptr<AVAssetTrack>& sourceTrack) const;

  std::string location_;
  bool network_ = false;
  std::shared_ptr<AVURLAsset> mediaAsset_;
  std::vector<std::string> subtitleFiles_;
  std::vector<std::string> renditionPlaylists_;
  std::vector<std::optional<HttpRequestRules>> subtitleRules_;
  HttpRequestRules requestRules_;
  std::vector<Mapping> tracks_;
  // The media asset's own tracks and their mpv tracks.
  std::vector<Mapping> embedded_;
};
