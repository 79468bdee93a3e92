// Source loading: the src, textTracks and chapters properties, and the path from a source
// map to an installed, decorated player item.
//
// Everything here runs on the main queue. A load is a Task whose first step, the
// initialisation step, is posted to the main queue (not run on a background queue) so that it
// never races the view's state; it holds the view weakly and checks, after every suspension,
// that the view is alive and its load is still the current one.
#include <utility>

#include "ios/Video/Features/KavriManager.h"
#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/Features/RCTVideoTVUtils.h"
#include "ios/Video/Features/RCTVideoUtils.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"

namespace {

// One load: its identity and the source it was started for.
struct SourceLoad {
  std::uint64_t generation = 0;
  VideoSource source;
};

// The outcome of preparing an item: the item, or the failure to report. Neither when the
// load was overtaken or its view went away (it then ends silently).
struct PreparedItem {
  std::shared_ptr<AVPlayerItem> item;
  NSErrorPtr error;
};

// The view while `load` is still its current load; null otherwise.
std::shared_ptr<RCTVideo> currentView(const std::weak_ptr<RCTVideo>& weakView,
                                      const SourceLoad& load) {
  auto view = weakView.lock();
  if (!view || !view->isCurrentSourceLoad(load.generation)) return nullptr;
  return view;
}

NSErrorPtr loadFailure() {
  return NSError::make("", 0, "The operation couldn’t be completed. ( error 0.)");
}

// Releases the setup guard for `load` and applies the waiting source. Only the current load
// releases, and only while the guard is held, so each load does it at most once.
void releaseSourceGuard(RCTVideo& view, const SourceLoad& load) {
  if (!view.isCurrentSourceLoad(load.generation) || !view.isSetSourceOngoing) return;
  view.isSetSourceOngoing = false;
  view.applyNextSource();
}

// True when the uri names an HLS playlist: the URL's path (without query or fragment) ends
// with ".m3u8", compared as written.
bool isPlaylist(const std::string& uri) {
  if (auto url = NSURL::URLWithString(uri)) return url->path().ends_with(".m3u8");
  return uri.substr(0, uri.find_first_of("?#")).ends_with(".m3u8");
}

bool sameTracks(const std::vector<TextTrack>& a, const std::vector<TextTrack>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TextTrack& x, const TextTrack& y) {
                      return x.json == y.json && x.uri == y.uri && x.title == y.title &&
                             x.language == y.language && x.type == y.type;
                    });
}

// The external metadata the source's custom metadata names, without its artwork.
MetadataEntries metadataEntries(const VideoSource& source) {
  MetadataEntries entries;
  if (const auto& metadata = source.customMetadata) {
    const std::pair<const std::optional<std::string>*, const AVMetadataIdentifier*> fields[] = {
        {&metadata->title, &AVMetadataCommonIdentifierTitle},
        {&metadata->artist, &AVMetadataCommonIdentifierArtist},
        {&metadata->subtitle, &AVMetadataIdentifieriTunesMetadataTrackSubTitle},
        {&metadata->description, &AVMetadataCommonIdentifierDescription},
    };
    for (const auto& [value, identifier] : fields) {
      if (*value) entries.emplace_back(*identifier, **value);
    }
  }
  return entries;
}

void reportLoadStart(RCTVideo& view, const VideoSource& source) {
  if (!view.onVideoLoadStart()) return;
  view.onVideoLoadStart()(Value{{"src",
                                 {{"uri", source.uri ? Value(*source.uri) : Value(nullptr)},
                                  {"type", source.type ? Value(*source.type) : Value(nullptr)},
                                  {"isNetwork", source.isNetwork}}},
                                {"target", view.viewTagValue()}});
}

// The external metadata (with the artwork the source names), then the chapters.
Task<PreparedItem> playerItemPropegateMetadata(std::weak_ptr<RCTVideo> weakView, SourceLoad load,
                                               std::shared_ptr<AVPlayerItem> item) {
  MetadataEntries entries = metadataEntries(load.source);
  if (const auto& metadata = load.source.customMetadata; metadata && metadata->imageUri) {
    auto artwork = co_await RCTVideoUtils::createImageMetadataItem(*metadata->imageUri);
    if (!currentView(weakView, load)) co_return PreparedItem{};
    if (artwork) entries.emplace_back(AVMetadataCommonIdentifierArtwork, std::move(*artwork));
  }
  if (!entries.empty()) item->setExternalMetadata(RCTVideoUtils::createMetadataItems(entries));

  auto view = currentView(weakView, load);
  if (!view) co_return PreparedItem{};
  if (auto chapters = view->_chapters) {
    view.reset();
    auto groups = co_await RCTVideoTVUtils::makeNavigationMarkerGroups(std::move(*chapters));
    if (!currentView(weakView, load)) co_return PreparedItem{};
    item->setNavigationMarkerGroups(std::move(groups));
  }
  co_return PreparedItem{item, nullptr};
}

// The item of a composition with the sideloaded text tracks that are valid, then its
// metadata.
Task<PreparedItem> playerItemPrepareText(std::weak_ptr<RCTVideo> weakView, SourceLoad load,
                                         std::shared_ptr<AVAsset> asset,
                                         std::optional<AVURLAssetOptions> assetOptions) {
  auto view = currentView(weakView, load);
  if (!view) co_return PreparedItem{};
  view->_allowsExternalPlayback = false;
  auto textTracks = view->_textTracks;
  const std::string element = "RCTVideo " + view->viewTagValue().dump();
  view.reset();
  auto composition = co_await RCTVideoUtils::generateMixComposition(asset);
  auto valid = co_await RCTVideoUtils::getValidTextTracks(
      asset, std::move(assetOptions), composition, std::move(textTracks), element);
  view = currentView(weakView, load);
  if (!view) co_return PreparedItem{};
  // Selection is by index into this list: it must name exactly the composed tracks.
  if (!view->_textTracks || !sameTracks(*view->_textTracks, valid)) {
    view->_textTracks = std::move(valid);
    if (view->_selectedTextTrackCriteria) {
      view->setSelectedTextTrack(view->_selectedTextTrackCriteria->json);
    }
  }
  view.reset();
  co_return co_await playerItemPropegateMetadata(weakView, std::move(load),
                                                 AVPlayerItem::playerItemWithAsset(composition));
}

// Whether the view's sideloaded text tracks are composed with the media of `uri` (a
// playlist's are not).
bool composesText(const RCTVideo& view, const std::string& uri) {
  return view._textTracks && !view._textTracks->empty() && !isPlaylist(uri);
}

// Whether the item for `asset` is made through steps that wait: sideloaded text to compose
// with the media, artwork to fetch, chapters.
bool itemNeedsWaiting(const RCTVideo& view, const SourceLoad& load, const std::string& uri) {
  const auto& metadata = load.source.customMetadata;
  return composesText(view, uri) || (metadata && metadata->imageUri) || view._chapters;
}

// The item for `asset` when nothing needs waiting for: made at once, in the caller's job.
PreparedItem playerItemAtOnce(const SourceLoad& load, const std::shared_ptr<AVAsset>& asset) {
  auto item = AVPlayerItem::playerItemWithAsset(asset);
  MetadataEntries entries = metadataEntries(load.source);
  if (!entries.empty()) item->setExternalMetadata(RCTVideoUtils::createMetadataItems(entries));
  return PreparedItem{item, nullptr};
}

// The item for `asset` through the steps that wait.
Task<PreparedItem> playerItemForAsset(std::weak_ptr<RCTVideo> weakView, SourceLoad load,
                                      std::shared_ptr<AVAsset> asset,
                                      std::optional<AVURLAssetOptions> assetOptions,
                                      std::string uri) {
  auto view = currentView(weakView, load);
  if (!view) co_return PreparedItem{};
  if (composesText(*view, uri)) {
    view.reset();
    co_return co_await playerItemPrepareText(weakView, std::move(load), std::move(asset),
                                             std::move(assetOptions));
  }
  view.reset();
  co_return co_await playerItemPropegateMetadata(weakView, std::move(load),
                                                 AVPlayerItem::playerItemWithAsset(asset));
}

void setupPlayer(RCTVideo& view, const SourceLoad& load,
                 const std::shared_ptr<AVPlayerItem>& item) {
  if (!view.isCurrentSourceLoad(load.generation) || !view.isSetSourceOngoing) return;
  if (view._player) view._player->pause();
  view._playerItem = item;
  view._playerItemSourceLoad = load.generation;
  view._playedToEnd = false;
  if (view._playerObserver) view._playerObserver->setPlayerItem(item);
  item->setPreferredForwardBufferDuration(view._preferredForwardBufferDuration);
  if (load.source.cropStart) {
    const CMTime start = CMTimeMake(*load.source.cropStart, 1000);
    item->setReversePlaybackEndTime(start);
    view._pendingSeekTime = static_cast<float>(CMTimeGetSeconds(start));
    view._pendingSeek = true;
  }
  if (load.source.cropEnd) item->setForwardPlaybackEndTime(CMTimeMake(*load.source.cropEnd, 1000));
  view.setFilter(view._filterName);
  if (view._maxBitRate) item->setPreferredPeakBitRate(*view._maxBitRate);

  // A line of the previous item still on the script's screen goes with its item.
  if (view._subtitleTextShown) view.handleLegibleOutput({});
  const auto& nowPlaying = NowPlayingInfoCenterManager::shared();
  if (view._player) {
    view._player->replaceCurrentItemWithPlayerItem(item);
    nowPlaying->updateNowPlayingInfo();
  } else {
    view._player = AVPlayer::player();
    KavriManager::shared().onInstanceCreated(view.instanceId, std::any(view._player));
    view._player->replaceCurrentItemWithPlayerItem(item);
  }
  // Registering is idempotent: a player that a failed load took out is published again.
  if (view._showNotificationControls) {
    nowPlaying->registerPlayer(view._player,
                               std::static_pointer_cast<RCTVideo>(view.shared_from_this()));
  }
  if (view._playerObserver) view._playerObserver->setPlayer(view._player);
  // The pause above happened while the observer watched no player: the script hears it now
  // (rate 0, not playing), and the new start when the item is ready.
  view.reportPlayerStateChanges();
  view.applyModifiers();
  view._player->setActionAtItemEnd(AVPlayerActionAtItemEndNone);
  view._player->setAutomaticallyWaitsToMinimizeStalling(view._automaticallyWaitsToMinimizeStalling);
  releaseSourceGuard(view, load);
  view.answerPositionQueries(false);
}

// The item failed to be prepared: the script hears why, even when releasing the guard has
// already started the waiting source (it hears about the source it set).
void reportPreparationFailure(const std::weak_ptr<RCTVideo>& weakView, const SourceLoad& load,
                              const NSErrorPtr& error) {
  auto view = weakView.lock();
  if (!view || !error) return;
  view->_videoLoadStarted = false;  // no onVideoLoad will come for this source
  view->reportError(Value(error->localizedDescription), /*withTarget=*/false);
  releaseSourceGuard(*view, load);
  view->answerPositionQueries(true);
  if (view->_player) NowPlayingInfoCenterManager::shared()->removePlayer(view->_player);
}

// The initialisation step: the source becomes the view's. False when the load ends here (no
// uri: the item is emptied).
bool initialisationStep(RCTVideo& view, const SourceLoad& started) {
  view._source = started.source;
  if (!view._source->uri || view._source->uri->empty()) {
    if (view._player) view._player->replaceCurrentItemWithPlayerItem(nullptr);
    view.isSetSourceOngoing = false;
    view.applyNextSource();
    if (view._player) NowPlayingInfoCenterManager::shared()->removePlayer(view._player);
    view.answerPositionQueries(false);
    return false;
  }
  view.removePlayerLayer();
  if (view._playerObserver) {
    view._playerObserver->setPlayer(nullptr);
    view._playerObserver->setPlayerItem(nullptr);
  }
  view._videoLoadStarted = true;
  view.applyNextSource();
  return true;
}

// One load, from its first job: the initialisation step, the load start report, the asset,
// the item and the player. A source that needs nothing loaded first (the usual one) reaches
// the engine in that first job: its item is installed, and the engine starts loading it,
// before any other main-queue job runs. A photo-library asset, sideloaded text, artwork and
// chapters are waited for, each in the step that needs it; the load is read again after each
// wait.
Task<void> sourceLoad(std::weak_ptr<RCTVideo> weakView, std::uint64_t generation,
                      OptionalValue source) {
  auto view = weakView.lock();
  if (!view || !view->isCurrentSourceLoad(generation)) co_return;
  const SourceLoad load{generation, VideoSource(source)};
  if (!initialisationStep(*view, load)) co_return;
  // The waiting source may have replaced this one.
  if (!(view = currentView(weakView, load))) co_return;
  reportLoadStart(*view, load.source);
  if (!(view = currentView(weakView, load))) co_return;
  const std::string uri = load.source.uri.value_or("");
  PreparedItem prepared;
  if (uri.starts_with("ph://")) {
    view.reset();
    auto asset = co_await RCTVideoUtils::preparePHAsset(uri);
    view = currentView(weakView, load);
    if (!view) co_return;
    if (!asset) {
      // A photo-library item that cannot be found fails like a source without an asset.
      releaseSourceGuard(*view, load);
      reportPreparationFailure(weakView, load, loadFailure());
      co_return;
    }
    view.reset();
    prepared = co_await playerItemForAsset(weakView, load, asset, std::nullopt, uri);
  } else {
    auto asset = RCTVideoUtils::prepareAsset(load.source);
    if (!asset) {
      releaseSourceGuard(*view, load);
      reportPreparationFailure(weakView, load, loadFailure());
      co_return;
    }
    // The start position is this source's own: one without it starts at its beginning (setSrc
    // dropped what an earlier source left).
    if (load.source.startPosition) view->_startPosition = *load.source.startPosition / 1000;
    if (!itemNeedsWaiting(*view, load, uri)) {
      prepared = playerItemAtOnce(load, asset->asset);
    } else {
      view.reset();
      prepared = co_await playerItemForAsset(weakView, load, asset->asset,
                                             std::move(asset->assetOptions), uri);
    }
  }
  if (prepared.item) {
    if ((view = currentView(weakView, load))) setupPlayer(*view, load, prepared.item);
    co_return;
  }
  reportPreparationFailure(weakView, load, prepared.error);
}

}  // namespace

void RCTVideo::setSrc(const OptionalValue& source) {
  assertMainQueue();
  // Where the previous source would have started (its start position, its crop start) is not
  // this source's business. A seek the script asks for from now on waits for this source.
  _startPosition = -1;
  _pendingSeek = false;
  startSource(source);
}

void RCTVideo::startSource(const OptionalValue& source) {
  if (isSetSourceOngoing || nextSource) {
    if (_player) _player->replaceCurrentItemWithPlayerItem(nullptr);
    nextSource = source.value_or(Value(nullptr));
    return;
  }
  isSetSourceOngoing = true;
  const std::uint64_t generation = ++_sourceLoadGeneration;
  // Its first step runs in a job of its own, after the caller's remaining work.
  sourceLoad(std::static_pointer_cast<RCTVideo>(shared_from_this()), generation, source);
}

void RCTVideo::applyNextSource() {
  if (!nextSource) return;
  isSetSourceOngoing = false;
  OptionalValue next = std::exchange(nextSource, std::nullopt);
  // The waiting source keeps the seek the script asked for after setting it.
  startSource(next);
}

void RCTVideo::endSourceLoad() {
  ++_sourceLoadGeneration;
  isSetSourceOngoing = false;
  nextSource.reset();
  answerPositionQueries(true);
}

void RCTVideo::setTextTracks(const OptionalValue& textTracks) {
  assertMainQueue();
  _textTracks = TextTrack::listFrom(textTracks);
  if (_selectedTextTrackCriteria) setSelectedTextTrack(_selectedTextTrackCriteria->json);
}

void RCTVideo::setChapters(const OptionalValue& chapters) {
  assertMainQueue();
  _chapters = Chapter::listFrom(chapters);
}
