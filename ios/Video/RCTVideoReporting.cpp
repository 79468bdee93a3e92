// Reporting: load, progress, end and failure; track selection and the track, subtitle,
// metadata and player-state reports. Main queue only: the observer delivers every change,
// notification and time tick there, and the tasks here run there.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/Features/RCTPlayerOperations.h"
#include "ios/Video/Features/RCTVideoLog.h"
#include "ios/Video/Features/RCTVideoSave.h"
#include "ios/Video/Features/RCTVideoUtils.h"
#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVMediaSelectionGroup.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/UIKit/UIApplication.h"

namespace {

// The seeks replayed at readiness use this tolerance, whatever was asked for.
constexpr double kReadySeekToleranceMs = 100;

// Sends the onVideoProgress payload, which every playing element sends four times a second,
// with `values` in the order of its keys. One map serves every report: its keys are made once
// and each report puts its values in place, so a report allocates nothing. A callback only
// reads the map while it runs (the runtimes copy what they keep); a report that a callback
// causes gets a map of its own.
void sendProgressPayload(const EventCallback& callback, std::array<Value, 6> values) {
  static Value shared = [] {
    Value map = Value::object();
    for (const char* key : {"currentTime", "playableDuration", "atValue", "currentPlaybackTime",
                            "target", "seekableDuration"}) {
      map[key] = nullptr;
    }
    return map;
  }();
  static bool inUse = false;
  Value own;
  Value& payload = inUse ? (own = shared) : shared;
  auto& fields = payload.get_ref<Value::object_t&>();
  auto field = fields.begin();
  for (auto& value : values) (field++)->second.swap(value);
  const bool outermost = !inUse;
  inUse = true;
  callback(payload);
  if (outermost) inUse = false;
}

// The text tracks as the script hears of them: the sideloaded ones when the view has a
// list, else the item's own; each one's map, for those that have one.
Value textTracksPayload(const std::optional<std::vector<TextTrack>>& sideloaded,
                        const std::vector<TextTrack>& itemTracks) {
  Value list = Value::array();
  for (const auto& track : sideloaded ? *sideloaded : itemTracks) {
    if (track.json) list.push_back(*track.json);
  }
  return list;
}

Value errorPayload(const NSError& error) {
  return Value{{"code", error.code},
               {"localizedDescription", error.localizedDescription},
               {"localizedFailureReason", error.localizedFailureReason.value_or("")},
               {"localizedRecoverySuggestion", error.localizedRecoverySuggestion.value_or("")},
               {"domain", error.domain}};
}

bool isReadyToPlay(const std::shared_ptr<AVPlayerItem>& item) {
  return item && item->status.get() == AVPlayerItemStatusReadyToPlay;
}

// The item's length for the load report; when the asset has none, the seekable range's.
float loadDuration(const AVPlayerItem& item, const std::shared_ptr<AVPlayer>& player) {
  const auto asset = item.asset();
  const auto duration = static_cast<float>(asset ? CMTimeGetSeconds(asset->duration()) : NAN);
  if (duration != 0 && !std::isnan(duration)) return duration;
  const CMTime seekable = RCTVideoUtils::playerItemSeekableTimeRange(player).duration;
  const auto fallback =
      static_cast<float>(CMTIME_IS_NUMERIC(seekable) ? CMTimeGetSeconds(seekable) : 0.0);
  return std::isnan(fallback) ? 0.0F : fallback;
}

const char* orientationOf(float width, float height) {
  if (width > height) return "landscape";
  if (width == height) return "square";
  return "portrait";
}

Task<void> reportTextTracks(std::weak_ptr<RCTVideo> weakView);
Task<void> reportAudioTracks(std::weak_ptr<RCTVideo> weakView);
Task<void> reportTrackLists(std::weak_ptr<RCTVideo> weakView);

// The option that `item` has selected for `characteristic` (null: none, or no such group).
std::shared_ptr<AVMediaSelectionOption> selectedOption(const std::shared_ptr<AVPlayerItem>& item,
                                                       const AVMediaCharacteristic& characteristic) {
  const auto asset = item ? item->asset() : nullptr;
  const auto group = asset ? asset->mediaSelectionGroupForMediaCharacteristic(characteristic)
                           : nullptr;
  if (!group) return nullptr;
  return item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
}

// The ready-to-play work, in one main-queue job: the seeks asked for before readiness, the
// script's selections, then the load report. Everything it reads is loaded once the item is
// ready, so nothing waits between them: a seek it issues reports after the load report, and
// no other job comes between the readiness and the report. The view is held weakly; once its
// item is no longer the current one (a new source has begun), the work ends without a report
// and leaves the load flag to the new source.
Task<void> readyToPlay(std::weak_ptr<RCTVideo> weakView, std::shared_ptr<AVPlayerItem> item) {
  auto view = weakView.lock();
  if (!view || !view->isCurrentItem(item)) co_return;
  if (view->_pendingSeek) {
    view->setSeek(static_cast<double>(view->_pendingSeekTime), kReadySeekToleranceMs);
    view->_pendingSeek = false;
  }
  if (view->_startPosition >= 0) {
    view->setSeek(view->_startPosition, kReadySeekToleranceMs);
    view->_startPosition = -1;  // once per source
  }
  // What the item plays before the script's selections reach it: the track lists sent so far
  // (as its tracks became known) said that.
  const auto audioBefore = selectedOption(item, AVMediaCharacteristicAudible);
  const auto textBefore = selectedOption(item, AVMediaCharacteristicLegible);
  const bool firstReadiness = view->_videoLoadStarted;
  if (firstReadiness) {
    // The script's selections reach the item before its lists are reported, so that the
    // load report's "selected" flags say what plays, not what the media would choose.
    RCTPlayerOperations::selectMediaSelectionTrackForCharacteristic(
        view->_player, AVMediaCharacteristicAudible, view->_selectedAudioTrackCriteria);
    if (view->_textTracks) {
      RCTPlayerOperations::setSideloadedText(view->_player, *view->_textTracks,
                                             view->_selectedTextTrackCriteria);
    } else {
      RCTPlayerOperations::selectMediaSelectionTrackForCharacteristic(
          view->_player, AVMediaCharacteristicLegible, view->_selectedTextTrackCriteria);
    }
  }
  if (const auto& onVideoLoad = view->onVideoLoad(); onVideoLoad && view->_videoLoadStarted) {
    const float duration = loadDuration(*item, view->_player);
    CGSize size = item->presentationSize.get();
    if (size.height == 0) {
      const auto asset = item->asset();
      const auto videoTracks =
          asset ? asset->tracksWithMediaType(AVMediaTypeVideo) : AVAsset::Tracks{};
      size = videoTracks.empty() ? CGSize{} : videoTracks.front()->naturalSize();
    }
    const auto width = static_cast<float>(size.width);
    const auto height = static_cast<float>(size.height);
    onVideoLoad(Value{
        {"duration", floatValue(duration)},
        {"currentTime", floatValue(static_cast<float>(CMTimeGetSeconds(item->currentTime())))},
        {"canPlayReverse", item->canPlayReverse.get()},
        {"canPlayFastForward", item->canPlayFastForward.get()},
        {"canPlaySlowForward", item->canPlaySlowForward.get()},
        {"canPlaySlowReverse", item->canPlaySlowReverse.get()},
        {"canStepBackward", item->canStepBackward.get()},
        {"canStepForward", item->canStepForward.get()},
        {"naturalSize", Value{{"width", floatValue(width)},
                              {"height", floatValue(height)},
                              {"orientation", orientationOf(width, height)}}},
        {"audioTracks", Value(RCTVideoUtils::audioTrackInfo(view->_player))},
        {"textTracks",
         textTracksPayload(view->_textTracks, RCTVideoUtils::textTrackInfo(view->_player))},
        {"target", view->viewTagValue()}});
  }
  view->_videoLoadStarted = false;
  // Lists sent before the selections were applied are sent again where they changed.
  if (firstReadiness) {
    if (view->onAudioTracks() && selectedOption(item, AVMediaCharacteristicAudible) != audioBefore) {
      reportAudioTracks(weakView);
    }
    if (view->onTextTracks() && !view->_textTracks &&
        selectedOption(item, AVMediaCharacteristicLegible) != textBefore) {
      reportTextTracks(weakView);
    }
  }
  // The end, stall, failure and access-log registrations follow the item current now.
  if (view->_playerObserver) view->_playerObserver->attachPlayerEventListeners();
  view->applyModifiers();
}

Task<void> selectMediaOption(std::weak_ptr<RCTVideo> weakView,
                             AVMediaCharacteristic characteristic) {
  auto view = weakView.lock();
  if (!view) co_return;
  // Read when the task runs, not when it was asked for.
  auto player = view->_player;
  auto criteria = characteristic == AVMediaCharacteristicAudible ? view->_selectedAudioTrackCriteria
                                                                 : view->_selectedTextTrackCriteria;
  const auto item = player ? player->currentItem.get() : nullptr;
  const auto before = selectedOption(item, characteristic);
  view.reset();
  co_await RCTPlayerOperations::setMediaSelectionTrackForCharacteristic(
      player, characteristic, std::move(criteria));
  // A selection that changed what the reported item plays sends its list again, with the
  // new "selected" flags. Until the load report has gone out, that report carries them.
  view = weakView.lock();
  if (!view || !item || !view->isCurrentItem(item) || view->_videoLoadStarted ||
      item->status.get() != AVPlayerItemStatusReadyToPlay ||
      selectedOption(item, characteristic) == before) {
    co_return;
  }
  if (characteristic == AVMediaCharacteristicAudible) {
    if (view->onAudioTracks()) reportAudioTracks(weakView);
  } else if (view->onTextTracks()) {
    reportTextTracks(weakView);
  }
}

Task<void> reportTextTracks(std::weak_ptr<RCTVideo> weakView) {
  auto view = weakView.lock();
  if (!view) co_return;
  auto player = view->_player;
  view.reset();
  const auto tracks = co_await RCTVideoUtils::getTextTrackInfo(player);
  if (!(view = weakView.lock())) co_return;
  if (const auto& onTextTracks = view->onTextTracks()) {
    onTextTracks(Value{{"textTracks", textTracksPayload(view->_textTracks, tracks)}});
  }
}

Task<void> reportAudioTracks(std::weak_ptr<RCTVideo> weakView) {
  auto view = weakView.lock();
  if (!view) co_return;
  auto player = view->_player;
  view.reset();
  const auto tracks = co_await RCTVideoUtils::getAudioTrackInfo(player);
  if (!(view = weakView.lock())) co_return;
  if (const auto& onAudioTracks = view->onAudioTracks()) {
    onAudioTracks(Value{{"audioTracks", Value(tracks)}});
  }
}

// The lists of an item whose tracks have just become known, text first, in one job after the
// change: the item's tracks are reported once its asset has loaded, so both lists are read
// from it at once, and they reach the script before the load report of the same readiness.
Task<void> reportTrackLists(std::weak_ptr<RCTVideo> weakView) {
  auto view = weakView.lock();
  if (!view) co_return;
  if (const auto& onTextTracks = view->onTextTracks()) {
    onTextTracks(
        Value{{"textTracks",
               textTracksPayload(view->_textTracks, RCTVideoUtils::textTrackInfo(view->_player))}});
  }
  if (const auto& onAudioTracks = view->onAudioTracks()) {
    onAudioTracks(Value{{"audioTracks", Value(RCTVideoUtils::audioTrackInfo(view->_player))}});
  }
}

// Whether anything is left to play from `start`: a crop window that ends where it starts, or a
// start at or past the item's end, would end again at once on every loop. The window ends at
// the crop end or at the media's end, whichever comes first: a crop end beyond the media does
// not make room after a start past the media's end.
bool playsFrom(const AVPlayerItem& item, CMTime start) {
  const CMTime forwardEnd = item.forwardPlaybackEndTime();
  const CMTime duration = item.duration.get();
  CMTime end = CMTIME_IS_VALID(forwardEnd) ? forwardEnd : duration;
  if (CMTIME_IS_NUMERIC(end) && CMTIME_IS_NUMERIC(duration) && CMTimeCompare(duration, end) < 0) {
    end = duration;
  }
  return !CMTIME_IS_NUMERIC(end) || CMTimeCompare(start, end) < 0;
}

}  // namespace

// --- Load, progress, end and failure ---

void RCTVideo::setProgressUpdateInterval(float progressUpdateInterval) {
  assertMainQueue();
  _progressUpdateInterval = progressUpdateInterval;
  // The observer keeps the period; a running time observer restarts with it at once.
  if (_playerObserver) {
    _playerObserver->replaceTimeObserverIfSet(static_cast<double>(progressUpdateInterval));
  }
}

void RCTVideo::handlePlayerItemStatusChange(const std::shared_ptr<AVPlayerItem>&,
                                            const ObservedChange<AVPlayerItemStatus>&) {
  assertMainQueue();
  // The view's own item decides, whatever item the change came from.
  if (!_playerItem) return;
  switch (_playerItem->status.get()) {
    case AVPlayerItemStatusReadyToPlay:
      handleReadyToPlay();
      break;
    case AVPlayerItemStatusFailed:
      handlePlaybackFailed();
      break;
    case AVPlayerItemStatusUnknown:
      break;
  }
}

void RCTVideo::handleReadyToPlay() {
  assertMainQueue();
  if (!_playerItem) return;
  // Starts on a later main-queue job; this returns at once.
  readyToPlay(weakVideo(), _playerItem);
}

void RCTVideo::handlePlaybackFailed() {
  assertMainQueue();
  if (_player) NowPlayingInfoCenterManager::shared()->removePlayer(_player);
  if (!_playerItem) return;
  // A failed item carries its error; without one there is nothing to report.
  const auto& error = _playerItem->error();
  if (!error) return;
  reportError(errorPayload(*error));
}

void RCTVideo::reportError(const Value& error, bool withTarget) {
  assertMainQueue();
  if (_onVideoError) {
    _onVideoError(withTarget ? Value{{"error", error}, {"target", viewTagValue()}}
                             : Value{{"error", error}});
    return;
  }
  RCTVideoLogError("RCTVideo " + viewTagValue().dump() +
                   ": an error no onVideoError listener heard: " +
                   error.dump(-1, ' ', false, Value::error_handler_t::replace));
}

bool RCTVideo::canStillSendEvents() const {
  assertMainQueue();
  if (isSetSourceOngoing || _seeksUnderWay > 0) return true;
  // A fullscreen presentation or a requested dismissal under way: its Did event is to come.
  if ((_presentingViewController && !_fullscreenPlayerPresented) || _fullscreenDismissing) {
    return true;
  }
  const auto item = _player ? _player->currentItem.get() : nullptr;
  if (!item) return false;
  switch (item->status.get()) {
    case AVPlayerItemStatusUnknown:
      return true;
    case AVPlayerItemStatusFailed:
      return false;
    case AVPlayerItemStatusReadyToPlay:
      break;
  }
  // The ready-to-play work (onVideoLoad, then the modifiers) is still to finish.
  if (_videoLoadStarted) return true;
  return _player->rate.get() != 0.0F && !_playedToEnd;
}

void RCTVideo::handleTimeUpdate(CMTime) {
  sendProgressUpdate(false);
}

void RCTVideo::sendProgressUpdate(bool didEnd) {
  assertMainQueue();
  if (!_onVideoProgress) return;
  const auto item = _player ? _player->currentItem.get() : nullptr;
  if (item && !isReadyToPlay(item)) return;
  const CMTime duration = item ? item->duration.get() : kCMTimeInvalid;
  // An indefinite duration (live media) is valid and still reports.
  if (CMTIME_IS_INVALID(duration)) return;

  std::optional<CMTime> position;
  if (_player) {
    position = _player->currentTime();
    if (_source && _source->cropStart) {
      position = CMTimeSubtract(*position, CMTimeMake(*_source->cropStart, 1000));
    }
  }
  const auto currentDate = item->currentDate();
  const double positionSeconds = CMTimeGetSeconds(position.value_or(kCMTimeZero));
  // The end of what plays, on the reported timeline: the crop window's end (the crop end or
  // the media's end, whichever comes first) less the crop start.
  double endSeconds = CMTimeGetSeconds(duration);
  if (_source && _source->cropEnd && std::isfinite(endSeconds)) {
    endSeconds = std::min(endSeconds, static_cast<double>(*_source->cropEnd) / 1000);
  }
  if (_source && _source->cropStart) endSeconds -= static_cast<double>(*_source->cropStart) / 1000;
  const double reported = positionSeconds > endSeconds || didEnd ? endSeconds : positionSeconds;
  // Before the crop start, or at the end of media without a known length: no report.
  if (!(reported >= 0)) return;

  std::int64_t currentPlaybackTime = 0;
  if (currentDate) {
    currentPlaybackTime =
        std::chrono::duration_cast<std::chrono::seconds>(currentDate->time_since_epoch()).count();
  }
  const CMTime seekable = RCTVideoUtils::playerItemSeekableTimeRange(_player).duration;
  sendProgressPayload(
      _onVideoProgress,
      {reported, RCTVideoUtils::calculatePlayableDuration(_player, _source),
       position ? position->value : CMTimeValue{0}, currentPlaybackTime, viewTagValue(),
       CMTIME_IS_NUMERIC(seekable) ? Value(CMTimeGetSeconds(seekable)) : Value(0)});
}

void RCTVideo::handlePlayerItemDidReachEnd(const Notification* notification) {
  assertMainQueue();
  sendProgressUpdate(true);
  if (_onVideoEnd) _onVideoEnd(Value{{"target", viewTagValue()}});
  const auto item = notification ? notification->objectAs<AVPlayerItem>() : nullptr;
  const CMTime start =
      _source && _source->cropStart ? CMTimeMake(*_source->cropStart, 1000) : kCMTimeZero;
  if (!_repeat || (item && !playsFrom(*item, start))) {
    // No progress until a seek completes or a new player is assigned.
    if (_playerObserver) _playerObserver->removePlayerTimeObserver();
    _playedToEnd = true;
    return;
  }
  if (!item) return;
  // Finished or not, the modifiers resume playback unless the script paused.
  item->seekToTime(start, kCMTimeZero, kCMTimeZero, [weakSelf = weakVideo()](bool) {
    if (auto self = weakSelf.lock()) self->applyModifiers();
  });
}

void RCTVideo::handlePlaybackStalled(const Notification*) {
  assertMainQueue();
  if (_onPlaybackStalled) _onPlaybackStalled(Value{{"target", viewTagValue()}});
  _playbackStalled = true;
}

void RCTVideo::handleDidFailToFinishPlaying(const Notification* notification) {
  assertMainQueue();
  if (!notification) return;
  const auto* error =
      notification->userInfoValue<NSErrorPtr>(AVPlayerItemFailedToPlayToEndTimeErrorKey);
  if (!error || !*error) return;
  // The item stopped for good: it sends nothing more.
  _playedToEnd = true;
  reportError(errorPayload(**error));
}

void RCTVideo::handleAVPlayerAccess(const Notification* notification) {
  assertMainQueue();
  if (!_onVideoBandwidthUpdate || !notification) return;
  // The observer registers for items' access-log notifications only.
  const auto item = notification->objectAs<AVPlayerItem>();
  const auto accessLog = item ? item->accessLog() : nullptr;
  if (!accessLog || accessLog->events().empty()) return;
  _onVideoBandwidthUpdate(
      Value{{"bitrate", accessLog->events().back().observedBitrate}, {"target", viewTagValue()}});
}

void RCTVideo::getCurrentPlaybackTime(PromiseResolve resolve, PromiseReject reject) {
  assertMainQueue();
  // An item answers its time whether it loads, is ready or failed.
  if (_playerItem) {
    resolve(floatValue(static_cast<float>(CMTimeGetSeconds(_playerItem->currentTime()))));
    return;
  }
  // The first load is under way: how soon its item is installed differs between engines,
  // so the answer waits for the installation (or the failure) instead of racing it.
  if (isSetSourceOngoing || nextSource) {
    _positionQueries.emplace_back(std::move(resolve), std::move(reject));
    return;
  }
  reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
}

void RCTVideo::answerPositionQueries(bool loadFailed) {
  assertMainQueue();
  if (_positionQueries.empty()) return;
  if (!_playerItem && !loadFailed && (isSetSourceOngoing || nextSource)) return;
  auto queries = std::exchange(_positionQueries, {});
  for (auto& [resolve, reject] : queries) {
    if (_playerItem) {
      resolve(floatValue(static_cast<float>(CMTimeGetSeconds(_playerItem->currentTime()))));
    } else {
      reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
    }
  }
}

void RCTVideo::save(const OptionalValue& options, PromiseResolve resolve, PromiseReject reject) {
  RCTVideoSave::save(options, std::move(resolve), std::move(reject), _playerItem);
}

// --- Track selection ---

void RCTVideo::setSelectedAudioTrack(const OptionalValue& selectedAudioTrack) {
  setSelectedAudioTrackCriteria(SelectedTrackCriteria(selectedAudioTrack));
}

void RCTVideo::setSelectedTextTrack(const OptionalValue& selectedTextTrack) {
  setSelectedTextTrackCriteria(SelectedTrackCriteria(selectedTextTrack));
}

void RCTVideo::setSelectedAudioTrackCriteria(const std::optional<SelectedTrackCriteria>& criteria) {
  assertMainQueue();
  _selectedAudioTrackCriteria = criteria;
  selectMediaOption(weakVideo(), AVMediaCharacteristicAudible);
}

void RCTVideo::setSelectedTextTrackCriteria(const std::optional<SelectedTrackCriteria>& criteria) {
  assertMainQueue();
  _selectedTextTrackCriteria = criteria;
  // Sideloaded tracks (even none) are tracks of the composition, not options of its group.
  if (_textTracks) {
    RCTPlayerOperations::setSideloadedText(_player, *_textTracks, criteria);
  } else {
    selectMediaOption(weakVideo(), AVMediaCharacteristicLegible);
  }
}

void RCTVideo::handleControlsMediaOptionChoice(
    const AVMediaCharacteristic& characteristic,
    const std::shared_ptr<AVMediaSelectionOption>& option) {
  assertMainQueue();
  const auto asset = _playerItem ? _playerItem->asset() : nullptr;
  const auto group = asset ? asset->mediaSelectionGroupForMediaCharacteristic(characteristic)
                           : nullptr;
  if (!group) return;
  Value criteria{{"type", "disabled"}};
  const auto& options = group->options();
  if (const auto at = std::find(options.begin(), options.end(), option);
      option && at != options.end()) {
    criteria = Value{{"type", "index"}, {"value", std::to_string(at - options.begin())}};
  } else if (option) {
    return;  // not one of the item's options
  }
  if (characteristic == AVMediaCharacteristicAudible) {
    setSelectedAudioTrackCriteria(SelectedTrackCriteria(criteria));
    if (_onAudioTracks) reportAudioTracks(weakVideo());
  } else if (characteristic == AVMediaCharacteristicLegible) {
    setSelectedTextTrackCriteria(SelectedTrackCriteria(criteria));
    if (_onTextTracks) reportTextTracks(weakVideo());
  }
}

// --- Track, subtitle and metadata reports ---

void RCTVideo::handleTracksChange(
    const std::shared_ptr<AVPlayerItem>&,
    const ObservedChange<std::vector<std::shared_ptr<AVPlayerItemTrack>>>&) {
  assertMainQueue();
  if (_onTextTracks || _onAudioTracks) reportTrackLists(weakVideo());
}

void RCTVideo::handleLegibleOutput(
    const std::vector<std::shared_ptr<NSAttributedString>>& strings) {
  assertMainQueue();
  if (!_onTextTrackDataChanged) return;
  // An empty delivery is a cue that ended or subtitles turned off: a script that draws the
  // text takes its line away on "".
  if (strings.empty()) {
    if (!_subtitleTextShown) return;
    _subtitleTextShown = false;
    _onTextTrackDataChanged(Value{{"subtitleTracks", ""}});
    return;
  }
  const auto& first = strings.front();
  _subtitleTextShown = true;
  _onTextTrackDataChanged(Value{{"subtitleTracks", first ? first->string() : std::string()}});
}

void RCTVideo::handleTimeMetadataChange(
    const std::vector<std::shared_ptr<AVMetadataItem>>& timedMetadata) {
  assertMainQueue();
  if (!_onTimedMetadata) return;
  Value metadata = Value::array();
  for (const auto& item : timedMetadata) {
    const auto value = item ? item->stringValue() : std::nullopt;
    if (!value) continue;  // only text values are reported
    const auto& identifier = item->identifier();
    metadata.push_back(
        Value{{"value", *value}, {"identifier", identifier ? Value(*identifier) : Value(nullptr)}});
  }
  _onTimedMetadata(Value{{"target", viewTagValue()}, {"metadata", std::move(metadata)}});
}

// --- Player-state reports ---

void RCTVideo::handleTimeControlStatusChange(
    const std::shared_ptr<AVPlayer>& player,
    const ObservedChange<AVPlayerTimeControlStatus>& change) {
  assertMainQueue();
  if (!player) return;
  const auto status = player->timeControlStatus.get();
  if (change.oldValue && *change.oldValue == status) return;
  reportPlayingState(status);
}

void RCTVideo::reportPlayingState(AVPlayerTimeControlStatus status) {
  // Waiting for data between the two settled states is not a change of playing state.
  if (status == AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate) return;
  const bool isPlaying = status == AVPlayerTimeControlStatusPlaying;
  if (isPlaying == _isPlaying) return;
  _isPlaying = isPlaying;
  if (_onVideoPlaybackStateChanged) {
    _onVideoPlaybackStateChanged(
        Value{{"isPlaying", isPlaying}, {"isSeeking", _pendingSeek}, {"target", viewTagValue()}});
  }
}

void RCTVideo::handlePlaybackRateChange(const std::shared_ptr<AVPlayer>& player,
                                        const ObservedChange<float>& change) {
  assertMainQueue();
  if (!_player) return;
  if (change.oldValue && player && *change.oldValue == player->rate.get()) return;
  const float rate = _player->rate.get();
  _reportedRate = rate;
  if (_onPlaybackRateChange) {
    _onPlaybackRateChange(Value{{"playbackRate", floatValue(rate)}, {"target", viewTagValue()}});
  }
  if (_playbackStalled && rate > 0) {
    if (_onPlaybackResume) {
      _onPlaybackResume(Value{{"playbackRate", floatValue(rate)}, {"target", viewTagValue()}});
    }
    _playbackStalled = false;
  }
}

void RCTVideo::reportPlayerStateChanges() {
  assertMainQueue();
  if (!_player) return;
  const float rate = _player->rate.get();
  if (rate != _reportedRate) {
    _reportedRate = rate;
    if (_onPlaybackRateChange) {
      _onPlaybackRateChange(Value{{"playbackRate", floatValue(rate)}, {"target", viewTagValue()}});
    }
  }
  reportPlayingState(_player->timeControlStatus.get());
}

void RCTVideo::handleVolumeChange(const std::shared_ptr<AVPlayer>& player,
                                  const ObservedChange<float>& change) {
  assertMainQueue();
  if (!_player) return;
  // A volume the view did not write came from the person (the desktop's media controls):
  // the view keeps it, so the next applyModifiers does not take it back.
  const float volume = _player->volume.get();
  const float written = _muted && !_controls ? 0.0F : _volume;
  if (player == _player && volume != written && std::isfinite(volume)) _volume = volume;
  if (!_onVolumeChange) return;
  if (change.oldValue && player && *change.oldValue == player->volume.get()) return;
  _onVolumeChange(Value{{"volume", floatValue(_player->volume.get())}, {"target", viewTagValue()}});
}

void RCTVideo::handleExternalPlaybackActiveChange(const std::shared_ptr<AVPlayer>&,
                                                  const ObservedChange<bool>&) {
  assertMainQueue();
  if (!_player) return;
  if (!_playInBackground &&
      UIApplication::sharedApplication().applicationState() == UIApplicationState::Background) {
    // The picture leaves the screen, from the bare layer and from the controls alike; the
    // view keeps its player for the external display.
    if (_playerLayer) _playerLayer->setPlayer(nullptr);
    if (_playerViewController) _playerViewController->setPlayer(nullptr);
  }
  if (_onVideoExternalPlaybackChange) {
    _onVideoExternalPlaybackChange(
        Value{{"isExternalPlaybackActive", _player->isExternalPlaybackActive()},
              {"target", viewTagValue()}});
  }
}
