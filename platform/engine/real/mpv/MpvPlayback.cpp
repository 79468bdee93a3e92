#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/engine/real/mpv/MpvPlayback.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/engine/real/ffmpeg/VideoFilterNames.h"
#include "platform/engine/real/mpv/AccessLogSchedule.h"
#include "platform/engine/real/mpv/MpvFailure.h"
#include "platform/net/HttpLayerLoad.h"

namespace {

constexpr CMTimeScale kNanosPerSecond = 1000000000;

CMTime timeOf(double seconds) {
  return CMTimeMakeWithSeconds(seconds, kNanosPerSecond);
}

bool flagOf(const mpv_event_property& property) {
  return property.format != MPV_FORMAT_NONE && property.data &&
         *static_cast<const int*>(property.data) != 0;
}

}  // namespace

MpvPlayback::MpvPlayback(std::weak_ptr<AVPlayerItem> item, RealEngineSettings settings,
                         CoreSource coreSource)
    : item_(std::move(item)),
      settings_(settings),
      load_(*this, item_, settings, std::move(coreSource), core_, description_) {}

MpvPlayback::~MpvPlayback() {
  // The layer's threads may go on serving the load (to the core stopping in the background):
  // nothing of theirs reaches the main queue once the playback has gone, which may be after
  // the run loop has.
  loads_.forgetHandlers();
  // Whoever else waits for the asset still gets its description.
  description_.leave();
  seeks_.leave();
  core_.stop();
}

std::unique_ptr<MpvHandle> MpvPlayback::makeCore(const RealEngineSettings& settings) {
  auto core = MpvHandle::create(settings);
  if (!core) return nullptr;
  // mpv tells the changes that wait together in the order they were observed: the text before
  // the end, whose report follows the text's delivery on the main queue.
  core->observe(kSubText, "sub-text", MPV_FORMAT_STRING);
  core->observe(kEofReached, "eof-reached", MPV_FORMAT_FLAG);
  core->observe(kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  core->observe(kTrackList, "track-list", MPV_FORMAT_NODE);
  core->observe(kMetadata, "metadata", MPV_FORMAT_NODE);
  core->addHook(MpvItemLoad::kFileOpenedHook, "on_preloaded");
  return core;
}

void MpvPlayback::attach(const std::shared_ptr<AVPlayer>& player) {
  assertMainQueue();
  if (!player) {
    player_.reset();
    return;
  }
  player_ = player;
  auto item = item_.lock();
  if (!item) return;
  if (!load_.started()) {
    load_.start(*item);
    return;
  }
  if (!load_.ready() || load_.failed()) return;
  // Back in a player: from the start again (time zero; the reverse playback end time only
  // bounds backward playback).
  seekToTime(kCMTimeZero, kCMTimeZero, kCMTimeZero, {});
  if (shownFirstFrame_ && hasVideo()) {
    std::weak_ptr<AVPlayer> weakPlayer = player;
    std::weak_ptr<AVPlayerItem> weakItem = item_;
    DispatchQueue::main().async([weakPlayer, weakItem] {
      auto p = weakPlayer.lock();
      auto i = weakItem.lock();
      if (p && i && p->currentItem.get() == i) p->readyForDisplay = true;
    });
  }
}

MpvAssetDescription::StreamFacts MpvPlayback::streamFacts(const std::string& fileFormat) {
  // A local playlist may be either kind: a look at its text tells (and its joins).
  const MpvSource* source = load_.source();
  if (fileFormat == "hls" && !ranges_.masterPlaylist() && source && !source->isNetwork()) {
    if (auto joins = ranges_.localPlaylistRead(source->location())) setJoins(std::move(*joins));
  }
  return {ranges_.masterPlaylist(), ranges_.liveWindowOpen(), loads_.media(), ranges_.master()};
}

void MpvPlayback::setJoins(std::vector<double> joins) {
  if (!core_) return;
  // The item's position is asked for now and then; mpv tells each change of its own.
  if (timeline_.setJoins(std::move(joins))) {
    core_->observe(kJoinClock, "time-pos", MPV_FORMAT_DOUBLE);
  }
}

std::unique_ptr<MpvHandle> MpvPlayback::makeItemCore() {
  return makeCore(settings_);
}

bool MpvPlayback::coreStarted(const MpvSource& source, std::string& location,
                              std::vector<std::string>& subtitleFiles) {
  seeks_.setReaderAtEnd(!source.isNetwork());
  if (source.isNetwork()) {
    core_->observe(kCacheState, "demuxer-cache-state", MPV_FORMAT_NODE);
    core_->observe(kVariantBitrate, "current-tracks/video/hls-bitrate", MPV_FORMAT_DOUBLE);
  }
  // Network sources, the media and sideloaded subtitle files alike, are read through the
  // HTTP layer.
  loads_.open(
      source, location, subtitleFiles, alive_,
      {[this](NSErrorPtr error) { networkFailed(std::move(error)); },
       [this](const std::string& url, const std::string& text) { playlistRead(url, text); }});
  if (!loads_.media()) return false;
  accessLogSchedule_ = std::make_unique<AccessLogSchedule>(
      [load = loads_.media()] { return load->bytesReceived(); }, [this] { reportAccessLogEntry(); });
  return true;
}

void MpvPlayback::fileOpening() {
  applyEndTime();
  // Until the asset's tracks are known, mpv picks the audio and shows no subtitle (as a new
  // core does).
  tracks_.audio = load_.assetIsLoaded() ? trackChoice(MpvSource::Kind::Audio) : "auto";
  tracks_.subtitle = trackChoice(MpvSource::Kind::Subtitle);
  if (tracks_.audio != "auto") core_->setString("aid", tracks_.audio);
  if (tracks_.subtitle != "no") core_->setString("sid", tracks_.subtitle);
  setVolume(volume_, muted_);
  applySubtitleRendering();
  applyFilter();
}

void MpvPlayback::fileDescribed() {
  const std::string audio = trackChoice(MpvSource::Kind::Audio);
  const std::string subtitle = trackChoice(MpvSource::Kind::Subtitle);
  if (audio != tracks_.audio) core_->setString("aid", tracks_.audio = audio);
  if (subtitle != tracks_.subtitle) core_->setString("sid", tracks_.subtitle = subtitle);
}

bool MpvPlayback::drawPicture(const CGBitmapContext& context, const CGRect& rect,
                              const PictureOptions& options) {
  assertMainQueue();
  // Nothing shows before the item is ready: until then mpv's picture may carry subtitles (or
  // none) that the item's choice of tracks has not settled yet.
  if (load_.failed() || !load_.ready()) return false;
  // Nor before the item's subtitles are chosen (the application chooses as the item becomes
  // ready): its first picture shows the chosen ones, not the media's defaults.
  if (subtitlesToChoose()) {
    pictureHeld_ = true;
    return false;
  }
  return core_.drawPicture(context, rect, options);
}

bool MpvPlayback::subtitlesToChoose() const {
  auto item = item_.lock();
  return !unpausedOnce_ && item &&
         (MpvTrackChoice::subtitlesUnchosen(*item) || renditions_.choosing());
}

void MpvPlayback::showHeldPicture() {
  if (pictureHeld_ && !subtitlesToChoose()) {
    pictureHeld_ = false;
    core_.askForRendering();
  }
}

bool MpvPlayback::hasNewPicture() const {
  return !load_.failed() && core_.hasNewPicture();
}

void MpvPlayback::drain() {
  // Reports can make the component let the item (and so this playback) go: hold it.
  auto item = item_.lock();
  while (core_) {
    const mpv_event& event = core_->nextEvent();
    if (event.event_id == MPV_EVENT_NONE) break;
    handleEvent(event);
  }
}

void MpvPlayback::handleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_HOOK: {
      const auto hookId = static_cast<const mpv_event_hook*>(event.data)->id;
      if (event.reply_userdata == MpvItemLoad::kFileOpenedHook) {
        load_.fileOpened(hookId);
      } else {
        core_->continueHook(hookId);
      }
      break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
      if (renditions_.propertyRead(event.reply_userdata,
                                   event.error >= 0
                                       ? static_cast<const mpv_event_property*>(event.data)
                                       : nullptr)) {
        break;
      }
      load_.propertyRead(event.reply_userdata,
                         event.error >= 0 ? static_cast<const mpv_event_property*>(event.data)
                                          : nullptr);
      break;
    case MPV_EVENT_FILE_LOADED:
      load_.fileLoaded();
      break;
    case MPV_EVENT_END_FILE:
      fileEnded(*static_cast<const mpv_event_end_file*>(event.data));
      break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
      renditions_.choiceReplied(event.reply_userdata);
      showHeldPicture();
      break;
    case MPV_EVENT_COMMAND_REPLY:
      commandReplied(event);
      break;
    case MPV_EVENT_SEEK:
      seeks_.mpvSeeked();
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      playbackRestarted();
      break;
    case MPV_EVENT_LOG_MESSAGE:
      MpvHandle::log(*static_cast<const mpv_event_log_message*>(event.data));
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      propertyChanged(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
      break;
    default:
      break;
  }
}

void MpvPlayback::commandReplied(const mpv_event& event) {
  if (renditions_.commandReplied(event.reply_userdata)) return;
  seeks_.replied(event.reply_userdata, event.error);
}

void MpvPlayback::becomeReady() {
  auto item = item_.lock();
  if (!item || !load_.becomeReady(item->asset()->duration(),
                                  [this] { return renditions_.waits(load_.source(), loads_); })) {
    return;
  }
  const auto& asset = *item->asset();
  timeline_.ready(*item, [this] { return core_->getDouble("duration"); });
  auto video = asset.tracksWithMediaType(AVMediaTypeVideo);
  // Media offered at several bit rates shows the variant the item's limit chooses.
  auto variant = chosenVariant();
  CGSize size = variant         ? variant->naturalSize()
                : video.empty() ? CGSizeZero
                                : video.front()->naturalSize();
  if (size.width <= 0 || size.height <= 0) {
    auto width = core_->getDouble("width");
    auto height = core_->getDouble("height");
    size = width && height ? CGSize{*width, *height} : CGSizeZero;
  }
  item->presentationSize = size;
  item->reportTracks(asset.tracks());
  item->resetMediaSelection();
  // What mpv cached of a live stream before the item was ready (mpv reports its cache only as
  // it changes, and a paused stream's may not change again until the playlist grows).
  if (timeline_.live()) reportCacheRanges();
  timeline_.reportAbilities(*item, load_.plainLocalFile());

  item->reportStatus(AVPlayerItemStatusReadyToPlay);
  if (!stalled_) item->reportBuffering(false, true);
  applyTrackSelection();
  // The chosen rendition's cues are delivered as the position passes them.
  if (renditions_.any()) core_->observe(kCueClock, "time-pos", MPV_FORMAT_DOUBLE);
  seeks_.issueWaiting();
  // mpv has stayed paused since it started: a paused item need not tell it again.
  if (rate_ != 0 || unpausedOnce_) applyRate();
  // mpv may have shown the first frame before the item was ready: the picture shows now.
  core_.askForRendering();
  if (load_.hasRestarted()) playbackRestarted();
  load_.settle();
}

void MpvPlayback::fileEnded(const mpv_event_end_file& end) {
  if (end.reason == MPV_END_FILE_REASON_ERROR) {
    auto error = errorForMpvFailure(end.error);
    if (!load_.openFailed(error)) fail(std::move(error));
    return;
  }
  if (end.reason == MPV_END_FILE_REASON_EOF) {
    // Only when mpv could not keep the file open at its end.
    seeks_.fileEnded();
    seeks_.reportEndIfReached();
  }
}

void MpvPlayback::fail(NSErrorPtr error) {
  auto item = item_.lock();
  if (!item || !load_.fail()) return;
  // What the readers saw of a network failure is what the layer saw, said more plainly.
  if (auto networkFailure = loads_.failure()) error = networkFailure;
  seeks_.cancel();
  if (!load_.ready()) {
    item->reportStatus(AVPlayerItemStatusFailed, std::move(error));
    load_.settle();
  } else {
    item->reportFailedToPlayToEndTime(std::move(error));
  }
}

void MpvPlayback::networkFailed(NSErrorPtr error) {
  if (load_.failed()) return;
  if (auto now = networkFailures_.failed(std::move(error), load_.ready(), loads_.failedOnSource(),
                                         loads_.bytesReceived() == 0)) {
    fail(now);
    return;
  }
  // Held: the item fails where its playback ends without the rest (reportEndIfReached).
  if (load_.ready() && seeks_.atEnd() && !seeks_.pending()) seeks_.reportEndIfReached();
}

void MpvPlayback::playbackRestarted() {
  load_.restarted();
  seeks_.restarted();
  if (!load_.ready()) {
    if (load_.loadedBoth()) becomeReady();
    return;
  }
  // Where the item now is, the chosen rendition shows the text of that moment.
  if (!seeks_.pending() && renditions_.shownCues()) {
    renditions_.deliverCuesFrom(CMTimeGetSeconds(currentTime()));
  }
  if (!shownFirstFrame_ && hasVideo()) {
    shownFirstFrame_ = true;
    auto item = item_.lock();
    auto player = player_.lock();
    if (item && player && player->currentItem.get() == item) player->readyForDisplay = true;
  }
}

void MpvPlayback::propertyChanged(std::uint64_t id, const mpv_event_property& property) {
  const bool present = property.format != MPV_FORMAT_NONE && property.data;
  switch (id) {
    case kEofReached:
      // A seek that lands at the end reports the end once it completes.
      if (seeks_.eofReached(flagOf(property)) && !seeks_.pending()) {
        seeks_.reportEndAfterQueuedText();
      }
      break;
    case kPausedForCache: {
      const bool waiting = flagOf(property);
      if (waiting == stalled_) break;
      stalled_ = waiting;
      if (!load_.ready()) break;
      if (auto item = item_.lock()) {
        item->reportBuffering(waiting, !waiting);
        if (waiting) item->reportPlaybackStalled();
      }
      break;
    }
    case kJoinClock:
      if (present && load_.ready() && !seeks_.moving()) {
        timeline_.joinedPosition(*static_cast<const double*>(property.data), backward_);
      }
      break;
    case kSubText:
      // A rendition's cues are delivered from its document, as the position passes them.
      if (renditions_.shownCues()) break;
      deliverText(present ? *static_cast<char* const*>(property.data) : std::string());
      break;
    case kCueClock:
      if (present && load_.ready()) {
        renditions_.positionTold(*static_cast<const double*>(property.data), seeks_.moving());
      }
      break;
    case kMetadata:
      description_.metadataChanged(present ? static_cast<const mpv_node*>(property.data) : nullptr);
      if (auto item = item_.lock(); item && present && load_.source() &&
                                     load_.source()->isNetwork()) {
        outputs_.deliverMetadata(*item, *static_cast<const mpv_node*>(property.data),
                                 [this] { return currentTime(); });
      }
      break;
    case kTrackList:
      if (present) description_.trackListChanged(*static_cast<const mpv_node*>(property.data));
      break;
    case kCacheState: {
      if (!present) break;
      const bool readerMoved =
          seeks_.readerAtEnd(ranges_.readCacheState(*static_cast<const mpv_node*>(property.data)));
      if (load_.ready()) reportCacheRanges();
      // An end that came while the reader was still fetching is judged now.
      if (readerMoved && seeks_.readerAtEnd() && seeks_.atEnd() && !seeks_.pending()) {
        seeks_.reportEndIfReached();
      }
      break;
    }
    case kVariantBitrate:
      // Variants the item chooses itself are logged as it switches.
      if (accessLog_.readerVariant(present ? *static_cast<const double*>(property.data) : 0) &&
          accessLogSchedule_ && !chosenVariant()) {
        accessLogSchedule_->variantChanged();
      }
      break;
    default:
      break;
  }
}

CMTime MpvPlayback::currentTime() const {
  return timeOf(seeks_.position([this]() -> std::optional<double> {
    // Until mpv shows its first frame, the item is where it starts (or where a seek took it),
    // and mpv, still setting up its decoders, is not asked.
    if (!core_ || !load_.ready() || !load_.hasRestarted()) return std::nullopt;
    auto position = renditions_.position([this] { return core_->getDouble("time-pos"); });
    if (!position) return std::nullopt;
    double bounded = std::max(timeline_.joinedPosition(*position, backward_), 0.0);
    if (endBound() > 0) {
      bounded = std::min(bounded, endBound());
    } else if (auto window = ranges_.window()) {
      // A live stream is never further than its live edge, wherever the last audio frame
      // mpv decoded there ends.
      bounded = std::min(bounded, window->second);
    }
    return bounded;
  }));
}

std::optional<std::chrono::system_clock::time_point> MpvPlayback::currentDate() const {
  return std::nullopt;
}

void MpvPlayback::setEffectiveRate(float rate) {
  assertMainQueue();
  rate_ = rate;
  applyRate();
}

void MpvPlayback::applyRate() {
  if (!core_ || !load_.ready()) return;
  // Speed and pause go without waiting for mpv's core (busy for milliseconds while a file
  // loads), in order with the seeks sent after them.
  // Held at its end, the item does not play forward: it ends.
  if (seeks_.heldAtEnd() && rate_ > 0) {
    core_->setFlagAsync("pause", true);
    if (!seeks_.pending()) seeks_.reportHeldEndLater();
    return;
  }
  // A reverse rate on media that cannot play backwards holds the picture.
  if (rate_ == 0 || (rate_ < 0 && !timeline_.reversible())) {
    core_->setFlagAsync("pause", true);
    return;
  }
  const bool backward = rate_ < 0;
  if (backward) seeks_.leaveHeldEnd();
  if (backward != backward_) {
    backward_ = backward;
    core_->setString("play-dir", backward ? "backward" : "forward");
    applyEndTime();
  }
  // mpv refuses a speed outside 0.01 to 100 and would keep the previous one.
  core_->setDoubleAsync("speed", std::clamp(std::fabs(static_cast<double>(rate_)), 0.01, 100.0));
  core_->setFlagAsync("pause", false);
  unpausedOnce_ = true;
  // The access log starts as the item first plays: whoever listens to it does by then.
  if (accessLogSchedule_ && !accessLogSchedule_->started()) accessLogSchedule_->start();
  // A cue shown before the item was ready comes due as it plays, as later ones do.
  if (auto text = outputs_.takeTextBeforeReady()) deliverText(*text);
}

void MpvPlayback::setVolume(float volume, bool muted) {
  volume_ = volume;
  muted_ = muted;
  if (core_) core_.sendVolume(volume_, muted_);
}

void MpvPlayback::applyFilter() {
  auto item = item_.lock();
  // The composition's named filters run as one FFmpeg graph; without a known filter, or with
  // a graph mpv refuses, the picture stays as it is.
  std::optional<std::string> graph;
  if (item && item->videoComposition())
    graph = ffmpegFilterForVideoComposition(*item->videoComposition());
  core_.sendFilter(std::move(graph));
}

void MpvPlayback::applySubtitleRendering() {
  auto item = item_.lock();
  if (!item || !core_) return;
  bool suppressed = false;
  for (const auto& output : item->outputs()) {
    auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(output);
    if (legible && legible->suppressesPlayerRendering()) suppressed = true;
  }
  core_.sendSubtitlesDrawn(!suppressed);
}

void MpvPlayback::itemSettingsChanged() {
  if (!core_ || load_.failed()) return;
  applySubtitleRendering();
  applyEndTime();
  applyFilter();
  if (!load_.ready()) return;
  applyTrackSelection();
  showHeldPicture();
}

void MpvPlayback::seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                             std::function<void(bool)> completion) {
  assertMainQueue();
  cancelPendingSeeks();
  if (!completion) completion = [](bool) {};
  if (load_.failed()) {
    DispatchQueue::main().async([completion = std::move(completion)] { completion(false); });
    return;
  }
  const double target = timeline_.seekTarget(item_.lock().get(), time, load_.ready(), ranges_);
  seeks_.begin(target, toleranceBefore, toleranceAfter, std::move(completion));
  timeline_.seeked();
  if (core_ && load_.ready()) seeks_.issue();
}


void MpvPlayback::cancelPendingSeeks() {
  seeks_.cancel();
}

double MpvPlayback::endBound() const {
  return timeline_.endBound(item_.lock().get());
}

void MpvPlayback::applyEndTime() {
  core_.sendEnd(MpvItemTimeline::endTime(item_.lock().get(), backward_));
}

std::optional<MpvTrackChoice::Context> MpvPlayback::trackContext() const {
  auto item = item_.lock();
  if (!item) return std::nullopt;
  return MpvTrackChoice::Context{*item, load_.source(), description_.core(), load_.ready()};
}

std::string MpvPlayback::trackChoice(MpvSource::Kind kind) const {
  auto context = trackContext();
  return context ? MpvTrackChoice::choose(kind, *context) : "no";
}

std::shared_ptr<AVAssetTrack> MpvPlayback::chosenVariant() const {
  auto context = trackContext();
  return context ? MpvTrackChoice::chosenVariant(*context) : nullptr;
}

double MpvPlayback::chosenVariantRate() const {
  auto variant = chosenVariant();
  return variant ? MpvTrackChoice::variantRate(*variant) : 0;
}

void MpvPlayback::deliverText(const std::string& text) {
  if (auto item = item_.lock()) {
    outputs_.deliverText(*item, text, load_.ready(), [this] { return currentTime(); });
  }
}

void MpvPlayback::applyTrackSelection() {
  const std::string audio = trackChoice(MpvSource::Kind::Audio);
  const std::string subtitle = trackChoice(MpvSource::Kind::Subtitle);
  const std::string video = trackChoice(MpvSource::Kind::Video);
  const MpvSource* source = load_.source();
  const bool fetching = source && !load_.plainLocalFile();
  // Where playback goes on in the new renditions: read before mpv changes tracks, as its
  // position is not to be trusted until it has restarted in them.
  const bool choosing = fetching && tracks_.changes(audio, subtitle, video);
  const double position = choosing ? CMTimeGetSeconds(currentTime()) : 0;
  const bool wasRendition = renditions_.shownCues() != nullptr;
  const auto next =
      tracks_.switchTo(audio, subtitle, video, fetching, description_.core().selectedAudio,
                       source && !source->renditionPlaylists().empty(),
                       [this](const char* kind) { return core_->getString(kind).value_or("no"); });
  if (next.audio) core_->setString("aid", *next.audio);
  bool waitless = false;
  if (next.subtitle) {
    // Among renditions, sent without waiting (as is all that follows, so mpv takes them in
    // order): the position is read first.
    const double now = load_.ready() ? CMTimeGetSeconds(currentTime()) : 0;
    waitless = renditions_.chooseSubtitle(*next.subtitle, [this]() -> std::optional<double> {
      if (!load_.ready() || !load_.hasRestarted()) return std::nullopt;
      return core_->getDouble("time-pos");
    });
    // A paused item's frame shows a subtitle file chosen now only once mpv shows the frame
    // again (now and then it shows it without): it is sought where it is.
    const bool stillFrame = load_.ready() && rate_ == 0 && !seeks_.moving();
    if (stillFrame && *next.subtitle != "no" && load_.plainLocalFile() &&
        !source->subtitleFiles().empty()) {
      seeks_.refreshAt(now);
    }
    if (load_.ready() && renditions_.shownCues()) {
      renditions_.deliverCuesFrom(now);
    } else if (wasRendition) {
      deliverText("");
    }
  }
  if (next.video) {
    // After a subtitle choice sent without waiting, this one does not wait either.
    if (waitless) {
      core_->setStringAsync("vid", *next.video);
    } else {
      core_->setString("vid", *next.video);
    }
    if (next.variantSwitched) variantChanged();
  }
  if (next.refetch) refreshRenditions(position);
}

void MpvPlayback::variantChanged() {
  auto item = item_.lock();
  auto variant = chosenVariant();
  if (!item || !variant) return;
  item->presentationSize = variant->naturalSize();
  if (accessLogSchedule_) accessLogSchedule_->variantChanged();
}

void MpvPlayback::refreshRenditions(double position) {
  // A playlist's reader fetches the segments of the renditions mpv reads, and mpv has read
  // ahead (often to the end) in the ones it read before: a rendition chosen now gets no
  // segment until the reader seeks. Playback goes on from where it is, in the new rendition.
  if (!load_.source() || load_.plainLocalFile() || !load_.fileIsLoaded() || seeks_.ended() ||
      load_.failed()) {
    return;
  }
  // A seek under way lands in the new renditions once sent again; otherwise, until mpv
  // restarts there, the item stays where it is.
  if (!seeks_.reissue()) seeks_.refreshAt(position);
}

void MpvPlayback::reportCacheRanges() {
  auto item = item_.lock();
  if (!item) return;
  auto ranges = ranges_.ranges(timeline_.duration(), seeks_.readerAtEnd());
  if (MpvLoadedRanges::changed(ranges.loaded, item->loadedTimeRanges.get())) {
    item->loadedTimeRanges = ranges.loaded;
  }
  if (ranges.seekable &&
      MpvLoadedRanges::changed(*ranges.seekable, item->seekableTimeRanges.get())) {
    item->seekableTimeRanges = *ranges.seekable;
  }
}

void MpvPlayback::playlistRead(const std::string& url, const std::string& text) {
  auto read = ranges_.playlistRead(url, text);
  // The window's playlist: the item's timeline runs across its joins of encodings.
  if (!read.joins.empty()) setJoins(std::move(read.joins));
  if (read.windowMoved && load_.ready() && !load_.failed()) reportCacheRanges();
}

void MpvPlayback::reportAccessLogEntry() {
  auto item = item_.lock();
  if (!item || !core_) return;
  item->reportAccessLogEvent(accessLog_.entry(chosenVariantRate(), loads_.observedBitrate()));
}

bool MpvPlayback::hasVideo() const {
  auto item = item_.lock();
  if (item && !item->asset()->tracksWithMediaType(AVMediaTypeVideo).empty()) return true;
  return core_ && core_->getString("current-tracks/video/id").has_value();
}

std::optional<std::string> MpvPlayback::engineProperty(const std::string& name) const {
  if (!core_) return std::nullopt;
  return core_->getString(name.c_str());
}
