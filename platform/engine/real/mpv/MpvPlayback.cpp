#include "platform/engine/real/mpv/MpvPlayback.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/AVFoundation/AVPlayerItemMetadataOutput.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/engine/VariantChoice.h"
#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/ffmpeg/FfmpegFormats.h"
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"
#include "platform/engine/real/ffmpeg/FfmpegStreamInfo.h"
#include "platform/engine/real/ffmpeg/VideoFilterNames.h"
#include "platform/engine/real/hls/HlsMediaPlaylist.h"
#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/engine/real/hls/HlsSubtitleDocument.h"
#include "platform/engine/real/hls/HlsSubtitleSegments.h"
#include "platform/engine/real/mpv/AccessLogSchedule.h"
#include "platform/engine/real/mpv/MpvFailure.h"
#include "platform/engine/real/mpv/MpvVariantTracks.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"

namespace {

// The most of a sideloaded text file the layer reads for mpv (a film's subtitles are some
// 100 KB).
constexpr std::uint64_t kMaxSubtitleFile = 16ULL * 1024 * 1024;

constexpr CMTimeScale kNanosPerSecond = 1000000000;
// mpv's stop at a file it has opened, before it chooses the tracks to play.
constexpr std::uint64_t kFileOpenedHook = 1;
// What the playback reads of the file at that stop: each reply carries its own id.
enum FileRead : std::uint64_t {
  kReadTracks = std::uint64_t(1) << 60,
  kReadDuration,
  kReadMetadata,
  kReadFormat,
};
// The reply id of a request whose reply is not needed (seeks number theirs from 1).
constexpr std::uint64_t kNoReply = 0;

// The bit rate of the HLS variant a track plays (0 for any other track). The real engine's
// probe describes each track it made with its stream.
double variantRate(const AVAssetTrack& track) {
  const auto* info = static_cast<const FfmpegStreamInfo*>(track.engineData().get());
  return info ? info->variantBitrate : 0;
}

CMTime timeOf(double seconds) {
  return CMTimeMakeWithSeconds(seconds, kNanosPerSecond);
}

CMTimeRange rangeOf(double start, double end) {
  return CMTimeRangeFromTimeToTime(timeOf(start), timeOf(end));
}

// mpv reads numbers in options as text; six decimals keep microseconds.
std::string secondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// A file mpv reads itself (no network, no playlist whose segments may be on a server): read
// on mpv's core thread, and playable backwards.
bool isPlainLocalFile(const MpvSource& source) {
  if (source.isNetwork()) return false;
  std::string extension = std::filesystem::path(source.location()).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension != ".m3u8" && extension != ".m3u";
}

// The local playlist at `path` when it is a media playlist (a master playlist's variants and
// renditions are the probe's to read): a look at its text, not a reading of its media.
std::optional<HlsMediaPlaylist> localMediaPlaylist(const std::string& path) {
  constexpr std::size_t kLargestPlaylist = 1024 * 1024;
  std::ifstream file(path, std::ios::binary);
  std::string text(kLargestPlaylist, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return HlsMediaPlaylist::parse(text);
}

bool isZero(CMTime tolerance) {
  return CMTIME_IS_NUMERIC(tolerance) && CMTimeCompare(tolerance, kCMTimeZero) == 0;
}

const mpv_node* mapValue(const mpv_node& map, const char* key) {
  if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i) {
    if (std::strcmp(map.u.list->keys[i], key) == 0) return &map.u.list->values[i];
  }
  return nullptr;
}

std::optional<double> numberOf(const mpv_node* node) {
  if (!node) return std::nullopt;
  if (node->format == MPV_FORMAT_DOUBLE) return node->u.double_;
  if (node->format == MPV_FORMAT_INT64) return static_cast<double>(node->u.int64);
  return std::nullopt;
}

bool sameRanges(const std::vector<CMTimeRange>& a, const std::vector<CMTimeRange>& b) {
  if (a.size() != b.size()) return false;
  constexpr double kSlack = 0.25;  // the cache grows continuously; report steps, not bytes
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::fabs(CMTimeGetSeconds(a[i].start) - CMTimeGetSeconds(b[i].start)) > kSlack ||
        std::fabs(CMTimeGetSeconds(CMTimeRangeGetEnd(a[i])) -
                  CMTimeGetSeconds(CMTimeRangeGetEnd(b[i]))) > kSlack) {
      return false;
    }
  }
  return true;
}

}  // namespace

MpvPlayback::MpvPlayback(std::weak_ptr<AVPlayerItem> item, RealEngineSettings settings,
                         CoreSource coreSource)
    : item_(std::move(item)), settings_(settings), coreSource_(std::move(coreSource)) {}

MpvPlayback::~MpvPlayback() {
  // The layer's threads may go on serving the load (to the core stopping in the background):
  // nothing of theirs reaches the main queue once the playback has gone, which may be after
  // the run loop has.
  if (load_) load_->forgetHandlers();
  // Whoever else waits for the asset still gets its description.
  if (describeDone_ && RunLoop::hasCurrent()) describeWithProbe();
  if (pendingSeek_) {
    DispatchQueue::main().async(
        [completion = std::move(pendingSeek_->completion)] { completion(false); });
  }
  // The picture lets go of the core first (mpv's rule); then the core goes (its wakeup
  // callback is cleared at once; mpv stops it on a thread of its own), then the token that a
  // queued drain would have used.
  picture_.reset();
  MpvHandle::destroyInBackground(std::move(handle_));
  token_.reset();
}

std::unique_ptr<MpvHandle> MpvPlayback::makeCore(const RealEngineSettings& settings) {
  auto core = MpvHandle::create(settings);
  if (!core) return nullptr;
  core->observe(kEofReached, "eof-reached", MPV_FORMAT_FLAG);
  core->observe(kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  core->observe(kSubText, "sub-text", MPV_FORMAT_STRING);
  core->observe(kTrackList, "track-list", MPV_FORMAT_NODE);
  core->observe(kMetadata, "metadata", MPV_FORMAT_NODE);
  core->addHook(kFileOpenedHook, "on_preloaded");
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
  if (!loadStarted_) {
    loadStarted_ = true;
    startLoading(*item);
    return;
  }
  if (!loaded_ || failed_) return;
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

// mpv opens the media while the asset is probed: the item is ready once both are done.
void MpvPlayback::startLoading(AVPlayerItem& item) {
  std::weak_ptr<bool> alive = alive_;
  auto source = MpvSource::forAsset(item.asset());
  if (auto* problem = std::get_if<NSErrorPtr>(&source)) {
    // Reported from the queue, as a failed probe would be, not inside the player's call.
    DispatchQueue::main().async([this, alive, error = *problem] {
      if (alive.lock()) fail(error);
    });
    return;
  }
  source_ = std::move(std::get<MpvSource>(source));
  // mpv first: its options are set with calls that wait for its core thread, which the
  // probe's thread would otherwise compete with for the processor.
  startCore(*source_);
  if (failed_) return;  // mpv could not start
  // The core that plays the asset describes it, unless it is described already (or being
  // described): the engine then hands the asset's load to the describer.
  if (auto asset = std::dynamic_pointer_cast<AVURLAsset>(item.asset());
      asset && coreSource_.describe) {
    describer_ = std::make_shared<Describer>([this](DescriptionDone done) {
      describeDone_ = std::move(done);
      describeIfReady();
    });
    describedAsset_ = asset;
    coreSource_.describe(asset.get(), describer_);
  }
  item.asset()->loadValuesAsynchronously([this, alive](NSErrorPtr error) {
    if (alive.lock()) assetDidLoad(std::move(error));
  });
}

void MpvPlayback::assetDidLoad(NSErrorPtr error) {
  describer_.reset();
  auto item = item_.lock();
  if (!item || failed_) return;
  if (error || openFailure_) {
    fail(error ? std::move(error) : openFailure_);
    return;
  }
  // Now with the asset's tracks, which map to mpv's.
  auto source = MpvSource::forAsset(item->asset());
  if (auto* problem = std::get_if<NSErrorPtr>(&source)) {
    fail(*problem);
    return;
  }
  source_ = std::move(std::get<MpvSource>(source));
  assetLoaded_ = true;
  if (fileLoaded_) becomeReady();
}

void MpvPlayback::describeIfReady() {
  if (!describeDone_ || !fileOpened_) return;
  auto asset = describedAsset_.lock();
  if (!asset) return;
  // Only the probe reads a cover picture's bytes, and a master playlist's renditions (their
  // names and playlists) and variants (their bit rates): mpv describes a media playlist (one
  // the HTTP layer saw; a local playlist may be either).
  if (fileFormat_ == "hls" && !entryIsMaster_ && source_ && !source_->isNetwork()) {
    const auto media = localMediaPlaylist(source_->location());
    entryIsMaster_ = !media;
    if (media) setJoins(media->discontinuities);
  }
  if (coreDescription_.hasArtwork || (fileFormat_ == "hls" && entryIsMaster_.value_or(true))) {
    describeWithProbe();
    return;
  }
  // A live playlist has no known end, whatever mpv makes of what it has read so far.
  if (windowPlaylist_ && !liveWindow_.complete()) coreDescription_.media.duration = kCMTimeInvalid;
  auto done = std::exchange(describeDone_, {});
  describer_.reset();
  NSErrorPtr error;
  AVAssetContents contents = FfmpegProbe::contentsOf(coreDescription_.media, asset, error);
  describedByCore_ = !error;
  done(std::move(contents), std::move(error));
}

void MpvPlayback::fileOpened(std::uint64_t hookId) {
  // mpv waits here, idle, until told to go on, and answers the reads at once, all in one go.
  // It reports these properties on its own only after file-loaded, once it has set up its
  // decoders and read the first packets (milliseconds more when a local file is read on the
  // core's own thread).
  openedHook_ = hookId;
  const struct {
    FileRead id;
    const char* name;
    mpv_format format;
  } reads[] = {{kReadTracks, "track-list", MPV_FORMAT_NODE},
               {kReadDuration, "duration", MPV_FORMAT_DOUBLE},
               {kReadMetadata, "metadata", MPV_FORMAT_NODE},
               {kReadFormat, "file-format", MPV_FORMAT_STRING}};
  for (const auto& read : reads) {
    if (handle_->getAsync(read.id, read.name, read.format) >= 0) ++fileReadsPending_;
  }
  if (fileReadsPending_ == 0) fileDescribed();
}

void MpvPlayback::fileRead(std::uint64_t id, const mpv_event_property* property) {
  if (fileReadsPending_ == 0) return;
  const bool present = property && property->format != MPV_FORMAT_NONE && property->data;
  switch (id) {
    case kReadTracks:
      if (present) coreDescription_.readTracks(*static_cast<const mpv_node*>(property->data));
      break;
    case kReadDuration:
      coreDescription_.readDuration(
          present ? std::optional<double>(*static_cast<const double*>(property->data))
                  : std::nullopt);
      break;
    case kReadMetadata:
      coreDescription_.readMetadata(present ? static_cast<const mpv_node*>(property->data)
                                            : nullptr);
      break;
    case kReadFormat:
      fileFormat_ = present ? *static_cast<char* const*>(property->data) : std::string();
      break;
    default:
      return;
  }
  if (--fileReadsPending_ == 0) fileDescribed();
}

void MpvPlayback::fileDescribed() {
  fileOpened_ = true;
  describeIfReady();
  // With the asset described, mpv gets the item's choice of tracks before it makes its own,
  // and sets up the decoders of those alone: nothing switches once the item is ready.
  auto item = item_.lock();
  if (item && !failed_ && item->asset()->isPlayable()) {
    auto source = MpvSource::forAsset(item->asset());
    if (auto* described = std::get_if<MpvSource>(&source)) source_ = std::move(*described);
    const std::string audio = trackChoice(MpvSource::Kind::Audio);
    const std::string subtitle = trackChoice(MpvSource::Kind::Subtitle);
    if (audio != appliedAudio_) handle_->setString("aid", appliedAudio_ = audio);
    if (subtitle != appliedSubtitle_) handle_->setString("sid", appliedSubtitle_ = subtitle);
  }
  handle_->continueHook(openedHook_);
}

void MpvPlayback::describeWithProbe() {
  auto done = std::exchange(describeDone_, {});
  describer_.reset();
  auto asset = std::dynamic_pointer_cast<AVURLAsset>(describedAsset_.lock());
  if (done && asset) FfmpegProbe::probe(asset, std::move(done), load_);
}

void MpvPlayback::startCore(const MpvSource& source) {
  auto take = std::exchange(coreSource_.take, {});
  handle_ = take ? take() : makeCore(settings_);
  if (!handle_) {
    fail(NSError::make("AVFoundationErrorDomain", -11800, "The operation could not be completed",
                       "The media engine could not start."));
    return;
  }
  if (settings_.window) {
    // The picture needs mpv's video output before the file opens; a core that cannot give
    // one fails this item's load rather than playing without a picture.
    std::string problem;
    picture_ = MpvPicture::create(*handle_, problem);
    if (!picture_) {
      fail(NSError::make("AVFoundationErrorDomain", -11800, "The operation could not be completed",
                         "The video output could not be started (" + problem + ")."));
      return;
    }
  }
  token_ = std::make_shared<WakeupToken>();
  token_->playback = this;
  std::weak_ptr<WakeupToken> weakToken = token_;
  handle_->setWakeup([weakToken] {
    // mpv's core thread: only schedule a drain, once until it has run.
    auto token = weakToken.lock();
    if (!token || token->drainPosted.exchange(true)) return;
    DispatchQueue::main().async([weakToken] {
      if (auto live = weakToken.lock()) {
        live->drainPosted = false;
        live->playback->drain();
      }
    });
  });

  readerAtEnd_ = !source.isNetwork();
  if (source.isNetwork()) {
    handle_->observe(kCacheState, "demuxer-cache-state", MPV_FORMAT_NODE);
    handle_->observe(kVariantBitrate, "current-tracks/video/hls-bitrate", MPV_FORMAT_DOUBLE);
  }

  // Network sources, the media and sideloaded subtitle files alike, are read through the
  // HTTP layer, which applies their request rules and reports what fails.
  std::string location = source.location();
  if (source.isNetwork()) {
    load_ = HttpLayer::shared().open(source.location(), source.requestRules(),
                                     HlsPlaylistFormat::shared());
    location = load_->entryURL();
    accessLog_ = std::make_unique<AccessLogSchedule>(
        [load = load_] { return load->bytesReceived(); }, [this] { reportAccessLogEntry(); });
    std::weak_ptr<bool> alive = alive_;
    load_->setFailureHandler([this, alive](NSErrorPtr error) {
      if (!RunLoop::hasCurrent()) return;  // the application is ending
      DispatchQueue::main().async([this, alive, error] {
        if (alive.lock()) networkFailed(error);
      });
    });
    load_->setPlaylistHandler([this, alive](const std::string& url, const std::string& text) {
      if (!RunLoop::hasCurrent()) return;
      DispatchQueue::main().async([this, alive, url, text] {
        if (alive.lock()) playlistRead(url, text);
      });
    });
  }
  // The layer resumes what breaks, on loopback: FFmpeg's own reconnecting would only wait
  // (seconds at a time) for what the layer already knows cannot be had.
  if (load_) handle_->setString("stream-lavf-o", "reconnect=0");
  std::vector<std::string> subtitleFiles = source.subtitleFiles();
  for (std::size_t i = 0; i < subtitleFiles.size(); ++i) {
    if (const auto& rules = source.subtitleRequestRules(i)) {
      subtitleLoads_.push_back(
          HttpLayer::shared().open(subtitleFiles[i], *rules, HlsPlaylistFormat::shared()));
      // mpv reads a text file whole: one larger than any subtitle file is cut there (the
      // track shows what came, or none).
      subtitleLoads_.back()->setBodyLimit(kMaxSubtitleFile);
      subtitleFiles[i] = subtitleLoads_.back()->entryURL();
    }
  }
  if (!subtitleFiles.empty()) handle_->setStringList("sub-files", subtitleFiles);
  // FFmpeg's HLS reader leaves out WebVTT subtitle renditions unless experimental features
  // are allowed; the formats FFmpeg may read stay those of the core's start (FfmpegFormats).
  if (!isPlainLocalFile(source)) {
    handle_->setString("demuxer-lavf-o", std::string("strict=experimental,format_whitelist=[") +
                                             FfmpegFormats::kReadable + "]");
  }
  // Backward playback with mpv's separate demuxer thread stalls a second on a file that its
  // cache holds whole; a local file reads fast enough on the core's own thread.
  if (isPlainLocalFile(source)) handle_->commandAsync(kNoReply, {"set", "demuxer-thread", "no"});
  applyEndTime();
  // Until the asset's tracks are known, mpv picks the audio and shows no subtitle (as a new
  // core does).
  appliedAudio_ = assetLoaded_ ? trackChoice(MpvSource::Kind::Audio) : "auto";
  appliedSubtitle_ = trackChoice(MpvSource::Kind::Subtitle);
  if (appliedAudio_ != "auto") handle_->setString("aid", appliedAudio_);
  if (appliedSubtitle_ != "no") handle_->setString("sid", appliedSubtitle_);
  setVolume(volume_, muted_);
  applyFilter();
  // mpv takes its requests in order: what was set above is in place when it opens the file,
  // and nothing here waits for its core to take them.
  handle_->commandAsync(kNoReply, {"loadfile", location, "replace"});
}

bool MpvPlayback::drawPicture(const CGBitmapContext& context, const CGRect& rect,
                              const PictureOptions& options) {
  assertMainQueue();
  return picture_ && !failed_ && picture_->draw(context, rect, options);
}

void MpvPlayback::drain() {
  // Reports can make the component let the item (and so this playback) go: hold it.
  auto item = item_.lock();
  while (handle_) {
    const mpv_event& event = handle_->nextEvent();
    if (event.event_id == MPV_EVENT_NONE) break;
    handleEvent(event);
  }
}

void MpvPlayback::handleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_HOOK: {
      const auto hookId = static_cast<const mpv_event_hook*>(event.data)->id;
      if (event.reply_userdata == kFileOpenedHook) {
        fileOpened(hookId);
      } else {
        handle_->continueHook(hookId);
      }
      break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
      fileRead(event.reply_userdata,
               event.error >= 0 ? static_cast<const mpv_event_property*>(event.data) : nullptr);
      break;
    case MPV_EVENT_FILE_LOADED:
      fileLoaded_ = true;
      if (assetLoaded_) becomeReady();
      break;
    case MPV_EVENT_END_FILE:
      fileEnded(*static_cast<const mpv_event_end_file*>(event.data));
      break;
    case MPV_EVENT_COMMAND_REPLY:
      if (event.reply_userdata == kSubtitleRenditionAdded) {
        subtitleRenditionAdded();
        break;
      }
      if (event.reply_userdata == kRenditionsRefreshed) {
        if (event.error < 0) refreshingAt_.reset();
        break;
      }
      if (pendingSeek_ && pendingSeek_->id == event.reply_userdata) {
        if (event.error < 0) {
          completeSeek(false);
        } else {
          pendingSeek_->acknowledged = true;
        }
      }
      break;
    case MPV_EVENT_SEEK:
      if (pendingSeek_ && pendingSeek_->acknowledged) pendingSeek_->started = true;
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      playbackRestarted();
      break;
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      std::string text = message->text ? message->text : "";
      while (!text.empty() && text.back() == '\n') text.pop_back();
      EngineLibraryLog::write(std::string("mpv: ") + (message->prefix ? message->prefix : "") +
                              ": " + text);
      break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
      propertyChanged(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
      break;
    default:
      break;
  }
}

void MpvPlayback::becomeReady() {
  auto item = item_.lock();
  if (!item || loaded_ || failed_) return;
  // The subtitle renditions become tracks of their own first, so that any of them can be
  // chosen, and shows its first cue, once the item is ready.
  if (!renditionsRequested_) {
    renditionsRequested_ = true;
    addSubtitleRenditions();
  }
  if (subtitleRenditionsLoading_ > 0) return;
  // A live stream is ready once mpv has shown its first frame: until then mpv is still
  // starting the stream, and a seek it gets meanwhile is not reported as one.
  if (!restarted_ && !CMTIME_IS_NUMERIC(item->asset()->duration())) return;
  loaded_ = true;
  const auto& asset = *item->asset();
  CMTime duration = asset.duration();
  if (!CMTIME_IS_NUMERIC(duration) && !CMTIME_IS_INDEFINITE(duration)) {
    auto known = handle_->getDouble("duration");
    duration = known && *known > 0 ? timeOf(*known) : kCMTimeIndefinite;
  }
  const bool live = !CMTIME_IS_NUMERIC(duration);
  duration_ = live ? 0 : CMTimeGetSeconds(duration);
  item->duration = duration;
  auto video = asset.tracksWithMediaType(AVMediaTypeVideo);
  // Media offered at several bit rates shows the variant the item's limit chooses.
  auto variant = chosenVariant();
  CGSize size = variant         ? variant->naturalSize()
                : video.empty() ? CGSizeZero
                                : video.front()->naturalSize();
  if (size.width <= 0 || size.height <= 0) {
    auto width = handle_->getDouble("width");
    auto height = handle_->getDouble("height");
    size = width && height ? CGSize{*width, *height} : CGSizeZero;
  }
  item->presentationSize = size;
  item->reportTracks(asset.tracks());
  item->resetMediaSelection();

  if (!live) {
    item->loadedTimeRanges = std::vector<CMTimeRange>{rangeOf(0, duration_)};
    item->seekableTimeRanges = std::vector<CMTimeRange>{rangeOf(0, duration_)};
  } else {
    // What mpv cached of a live stream before the item was ready (mpv reports its cache only
    // as it changes, and a paused stream's may not change again until the playlist grows).
    reportCacheRanges();
  }
  item->canPlayFastForward = true;
  item->canPlaySlowForward = true;
  item->canStepForward = !live;
  item->canStepBackward = !live;
  // mpv plays a local file backwards; from its network cache it does not.
  reversible_ = !live && source_ && isPlainLocalFile(*source_);
  item->canPlayReverse = reversible_;
  item->canPlayFastReverse = reversible_;
  item->canPlaySlowReverse = reversible_;

  item->reportStatus(AVPlayerItemStatusReadyToPlay);
  if (!stalled_) item->reportBuffering(false, true);
  applyTrackSelection();
  // The chosen rendition's cues are delivered as the position passes them.
  if (!renditionCues_.empty()) handle_->observe(kCueClock, "time-pos", MPV_FORMAT_DOUBLE);
  if (pendingSeek_ && !pendingSeek_->issued) issueSeek();
  // mpv has stayed paused since it started: a paused item need not tell it again.
  if (rate_ != 0 || unpausedOnce_) applyRate();
  // mpv may have shown the first frame before the item was ready.
  if (restarted_) playbackRestarted();
  settled();
}

void MpvPlayback::fileEnded(const mpv_event_end_file& end) {
  if (end.reason == MPV_END_FILE_REASON_ERROR) {
    if (!assetLoaded_ && !failed_) {
      // The probe explains a bad source better (and the same way every time): its answer
      // decides which error the item reports.
      openFailure_ = errorForMpvFailure(end.error);
      if (describeDone_) describeWithProbe();
      return;
    }
    fail(errorForMpvFailure(end.error));
    return;
  }
  if (end.reason == MPV_END_FILE_REASON_EOF) {
    // Only when mpv could not keep the file open at its end.
    atEnd_ = true;
    reportEndIfReached();
  }
}

void MpvPlayback::fail(NSErrorPtr error) {
  auto item = item_.lock();
  if (!item || failed_) return;
  failed_ = true;
  // What the readers saw of a network failure is what the layer saw, said more plainly.
  if (auto networkFailure = load_ ? load_->failure() : nullptr) error = networkFailure;
  if (pendingSeek_) completeSeek(false);
  if (!loaded_) {
    item->reportStatus(AVPlayerItemStatusFailed, std::move(error));
    settled();
  } else {
    item->reportFailedToPlayToEndTime(std::move(error));
  }
}

void MpvPlayback::networkFailed(NSErrorPtr error) {
  if (failed_) return;
  // Nothing of the source could be had: the load fails.
  if (!loaded_ && load_->failedOnSource() && load_->bytesReceived() == 0) {
    fail(std::move(error));
    return;
  }
  // Otherwise the readers have what arrived before the failure, and the layer fetches nothing
  // more for the load: the item plays that and fails where it ends (reportEndIfReached), never
  // a skip and a normal end; mpv failing to open the file without the rest fails the load.
  if (!pendingNetworkFailure_) pendingNetworkFailure_ = std::move(error);
  if (loaded_ && atEnd_ && !pendingSeek_) reportEndIfReached();
}

void MpvPlayback::settled() {
  if (auto done = std::exchange(coreSource_.settled, {})) done();
}

void MpvPlayback::playbackRestarted() {
  restarted_ = true;
  refreshingAt_.reset();
  if (!loaded_) {
    if (assetLoaded_ && fileLoaded_) becomeReady();
    return;
  }
  if (pendingSeek_ && pendingSeek_->started) {
    if (!landedWithinTolerance()) {
      // mpv's keyframe seek lands on the keyframe before the target however far back it
      // lies; outside the tolerance the seek goes on to the exact target.
      pendingSeek_->exact = true;
      pendingSeek_->id = nextSeekId_++;
      pendingSeek_->acknowledged = false;
      pendingSeek_->started = false;
      issueSeek();
    } else {
      completeSeek(true);
    }
  }
  // Where the item now is, the chosen rendition shows the text of that moment.
  if (!pendingSeek_ && shownRenditionCues()) {
    cueClock_.reset();
    deliverRenditionCues(CMTimeGetSeconds(currentTime()));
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
    case kEofReached: {
      // Held at the end by a seek, the item stays there whatever mpv reports.
      if (heldAtEnd_) break;
      atEnd_ = present && *static_cast<const int*>(property.data) != 0;
      if (!atEnd_) ended_ = false;
      // A seek that lands at the end reports the end once it completes.
      if (!pendingSeek_) reportEndIfReached();
      break;
    }
    case kPausedForCache: {
      const bool waiting = present && *static_cast<const int*>(property.data) != 0;
      if (waiting == stalled_) break;
      stalled_ = waiting;
      if (!loaded_) break;
      if (auto item = item_.lock()) {
        item->reportBuffering(waiting, !waiting);
        if (waiting) item->reportPlaybackStalled();
      }
      break;
    }
    case kSubText:
      // A rendition's cues are delivered from its document, as the position passes them.
      if (shownRenditionCues()) break;
      deliverText(present ? *static_cast<char* const*>(property.data) : std::string());
      break;
    case kJoinClock:
      if (present && loaded_ && !pendingSeek_ && !refreshingAt_) {
        joinedPosition(*static_cast<const double*>(property.data));
      }
      break;
    case kCueClock:
      if (!present || !loaded_) break;
      // Where a seek leaves the item is known once mpv has restarted there.
      if (pendingSeek_ || refreshingAt_) {
        cueClock_.reset();
        break;
      }
      deliverRenditionCues(*static_cast<const double*>(property.data));
      break;
    case kMetadata:
      coreDescription_.readMetadata(present ? static_cast<const mpv_node*>(property.data)
                                            : nullptr);
      if (present && source_ && source_->isNetwork()) {
        deliverMetadata(*static_cast<const mpv_node*>(property.data));
      }
      break;
    case kTrackList:
      if (present) coreDescription_.readTracks(*static_cast<const mpv_node*>(property.data));
      break;
    case kCacheState: {
      if (!present) break;
      const auto& state = *static_cast<const mpv_node*>(property.data);
      const mpv_node* eof = mapValue(state, "eof");
      const bool readerAtEnd = eof && eof->format == MPV_FORMAT_FLAG && eof->u.flag != 0;
      readCacheRanges(state);
      const bool readerMoved = readerAtEnd != readerAtEnd_;
      readerAtEnd_ = readerAtEnd;
      if (loaded_) reportCacheRanges();
      if (!readerMoved) break;
      // An end that came while the reader was still fetching is judged now.
      if (readerAtEnd_ && atEnd_ && !pendingSeek_) reportEndIfReached();
      break;
    }
    case kVariantBitrate: {
      const double bitrate = present ? *static_cast<const double*>(property.data) : 0;
      if (bitrate <= 0 || bitrate == variantBitrate_) break;
      variantBitrate_ = bitrate;
      // Variants the item chooses itself are logged as it switches.
      if (accessLog_ && !chosenVariant()) accessLog_->variantChanged();
      break;
    }
    default:
      break;
  }
}

void MpvPlayback::setJoins(std::vector<double> joins) {
  if (joins.empty() || !joins_.empty() || !handle_) return;
  joins_ = std::move(joins);
  // The item's position is asked for now and then; mpv tells each change of its own.
  handle_->observe(kJoinClock, "time-pos", MPV_FORMAT_DOUBLE);
}

double MpvPlayback::joinedPosition(double position) const {
  if (joins_.empty()) return position;
  // Played forward, mpv's position goes back where the next encoding's timestamps start
  // again: the item is at that join, and runs on from it (encodings whose timestamps start
  // where the first's did, as packagers write them).
  constexpr double kJump = 0.5;
  if (lastRawPosition_ && position < *lastRawPosition_ - kJump && !backward_) {
    const double at = *lastRawPosition_ + timelineOffset_;
    auto next =
        std::find_if(joins_.begin(), joins_.end(), [&](double join) { return join > at - kJump; });
    if (next != joins_.end()) timelineOffset_ = *next;
  }
  lastRawPosition_ = position;
  return position + timelineOffset_;
}

CMTime MpvPlayback::currentTime() const {
  if (pendingSeek_) return timeOf(pendingSeek_->target);
  // Played to its end, the item is at its end, wherever mpv's last frame began.
  if ((ended_ || heldAtEnd_) && endBound() > 0) {
    lastPosition_ = endBound();
    return timeOf(lastPosition_);
  }
  if (refreshingAt_) return timeOf(*refreshingAt_);
  // Until mpv shows its first frame, the item is where it starts (or where a seek took it),
  // and mpv, still setting up its decoders, is not asked.
  if (handle_ && loaded_ && restarted_) {
    if (auto position = handle_->getDouble("time-pos")) {
      double bounded = std::max(joinedPosition(*position), 0.0);
      if (endBound() > 0) {
        bounded = std::min(bounded, endBound());
      } else if (auto window = liveWindow_.range()) {
        // A live stream is never further than its live edge, wherever the last audio frame
        // mpv decoded there ends.
        bounded = std::min(bounded, window->second);
      }
      lastPosition_ = bounded;
    }
  }
  return timeOf(lastPosition_);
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
  if (!handle_ || !loaded_) return;
  // Held at its end, the item does not play forward: it ends.
  if (heldAtEnd_ && rate_ > 0) {
    handle_->setFlag("pause", true);
    if (!pendingSeek_) reportHeldEndLater();
    return;
  }
  // A reverse rate on media that cannot play backwards holds the picture.
  if (rate_ == 0 || (rate_ < 0 && !reversible_)) {
    handle_->setFlag("pause", true);
    return;
  }
  const bool backward = rate_ < 0;
  if (backward) heldAtEnd_ = false;
  if (backward != backward_) {
    backward_ = backward;
    handle_->setString("play-dir", backward ? "backward" : "forward");
    applyEndTime();
  }
  // mpv refuses a speed outside 0.01 to 100 and would keep the previous one.
  handle_->setDouble("speed", std::clamp(std::fabs(static_cast<double>(rate_)), 0.01, 100.0));
  handle_->setFlag("pause", false);
  unpausedOnce_ = true;
  // The access log starts as the item first plays: whoever listens to it does by then.
  if (accessLog_ && !accessLog_->started()) accessLog_->start();
  // A cue shown before the item was ready comes due as it plays, as later ones do.
  if (textBeforeReady_) deliverText(*std::exchange(textBeforeReady_, std::nullopt));
}

void MpvPlayback::setVolume(float volume, bool muted) {
  volume_ = volume;
  muted_ = muted;
  if (!handle_) return;
  if (sentVolume_ != volume_ * 100.0) {
    sentVolume_ = volume_ * 100.0;
    handle_->setDouble("volume", sentVolume_);
  }
  if (sentMuted_ != muted_) {
    sentMuted_ = muted_;
    handle_->setFlag("mute", muted_);
  }
}

void MpvPlayback::applyFilter() {
  auto item = item_.lock();
  // The composition's named filters run as one FFmpeg graph; without a known filter, or with
  // a graph mpv refuses, the picture stays as it is.
  std::optional<std::string> graph;
  if (item && item->videoComposition())
    graph = ffmpegFilterForVideoComposition(*item->videoComposition());
  if (graph == appliedFilter_) return;
  if (appliedFilter_) handle_->command({"vf", "remove", "@filter"});
  if (graph) handle_->command({"vf", "add", "@filter:lavfi=[" + *graph + "]"});
  appliedFilter_ = std::move(graph);
}

void MpvPlayback::itemSettingsChanged() {
  if (!handle_ || failed_) return;
  applyEndTime();
  applyFilter();
  if (loaded_) applyTrackSelection();
}

void MpvPlayback::seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                             std::function<void(bool)> completion) {
  assertMainQueue();
  cancelPendingSeeks();
  if (!completion) completion = [](bool) {};
  if (failed_) {
    DispatchQueue::main().async([completion = std::move(completion)] { completion(false); });
    return;
  }
  double target = std::max(CMTimeGetSeconds(time), 0.0);
  // Nothing lies past the end bound (the forward playback end time, or the media's end).
  if (loaded_ && endBound() > 0) target = std::min(target, endBound());
  if (auto item = item_.lock(); item && loaded_ && duration_ <= 0) {
    // A live stream is sought within what can be reached: beyond it, at the live edge.
    const auto& ranges = item->seekableTimeRanges.get();
    if (!ranges.empty()) {
      const double start = CMTimeGetSeconds(ranges.front().start);
      double edge = CMTimeGetSeconds(CMTimeRangeGetEnd(ranges.back()));
      // mpv lands only within what it has read (FFmpeg's reader cannot seek in a live
      // stream): the edge is the end of its cache, nothing until it has told it.
      double cached = start;
      for (const auto& [from, to] : cachedRanges_) cached = std::max(cached, to);
      edge = std::min(edge, cached);
      // The newest frame starts before the edge, and an exact seek to the edge itself would
      // wait for a frame after it: the edge is sought a little before.
      constexpr double kBeforeTheEdge = 0.1;
      if (target >= edge && edge > start) target = edge - kBeforeTheEdge;
      target = std::clamp(target, start, std::max(start, edge));
    }
  }
  PendingSeek seek;
  seek.id = nextSeekId_++;
  seek.completion = std::move(completion);
  seek.target = target;
  seek.exact = isZero(toleranceBefore) && isZero(toleranceAfter);
  // An infinite tolerance allows any landing; an invalid one counts as none.
  auto allowed = [](CMTime tolerance) {
    if (CMTIME_IS_POSITIVE_INFINITY(tolerance)) return std::numeric_limits<double>::infinity();
    return CMTIME_IS_NUMERIC(tolerance) ? std::max(CMTimeGetSeconds(tolerance), 0.0) : 0.0;
  };
  seek.toleranceBefore = allowed(toleranceBefore);
  seek.toleranceAfter = allowed(toleranceAfter);
  pendingSeek_ = std::move(seek);
  lastPosition_ = target;
  // Where a seek lands is mpv's reckoning: timestamps from there on are taken as they come.
  lastRawPosition_.reset();
  timelineOffset_ = 0;
  atEnd_ = false;
  ended_ = false;
  heldAtEnd_ = false;
  if (handle_ && loaded_) issueSeek();
}

void MpvPlayback::issueSeek() {
  pendingSeek_->issued = true;
  if (duration_ <= 0 && handle_->getString("seekable") == "no") {
    // mpv cannot seek in a live stream until its cache covers a range (it would take the
    // command and do nothing): playback stays where it is, and the seek ends there.
    if (auto position = handle_->getDouble("time-pos")) lastPosition_ = std::max(*position, 0.0);
    pendingSeek_->target = lastPosition_;
    completeSeek(true);
    return;
  }
  const double end = endBound();
  if (end > 0 && !backward_ && pendingSeek_->target >= end) {
    // To the end bound: mpv lands on the end exactly and is held there, paused. mpv's own
    // handling of a position at its end time would fall back or stop without an end.
    pendingSeek_->target = end;
    pendingSeek_->exact = true;
    pendingSeek_->toEnd = true;
    lastPosition_ = end;
    heldAtEnd_ = true;
  }
  const int status = handle_->commandAsync(
      pendingSeek_->id, {"seek", secondsText(pendingSeek_->target),
                         pendingSeek_->exact ? "absolute+exact" : "absolute+keyframes"});
  if (status < 0) {
    completeSeek(false);
    return;
  }
  // mpv pauses itself at the end of the file; leaving the end plays on at the player's rate.
  applyRate();
}

bool MpvPlayback::landedWithinTolerance() const {
  if (pendingSeek_->exact) return true;
  const auto position = handle_->getDouble("time-pos");
  if (!position) return true;
  // Half a millisecond of slack: mpv's positions are rounded frame times.
  constexpr double kSlack = 0.0005;
  return *position >= pendingSeek_->target - pendingSeek_->toleranceBefore - kSlack &&
         *position <= pendingSeek_->target + pendingSeek_->toleranceAfter + kSlack;
}

void MpvPlayback::completeSeek(bool finished) {
  auto done = std::move(pendingSeek_->completion);
  const bool toEnd = pendingSeek_->toEnd;
  pendingSeek_.reset();
  DispatchQueue::main().async([done = std::move(done), finished] { done(finished); });
  if (toEnd && heldAtEnd_) {
    if (rate_ > 0) reportHeldEndLater();
    return;
  }
  if (finished) reportEndIfReached();
}

void MpvPlayback::reportHeldEndLater() {
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().async([this, alive] {
    if (!alive.lock() || !heldAtEnd_ || rate_ <= 0 || ended_ || failed_ || pendingSeek_) return;
    ended_ = true;
    if (auto item = item_.lock()) item->reportPlayedToEndTime();
  });
}

void MpvPlayback::reportEndIfReached() {
  // Played backwards to its start (or reverse end time), an item holds there without an end.
  if (!atEnd_ || !loaded_ || ended_ || failed_ || backward_) return;
  // What the readers skipped (a segment the layer could not fetch) is no normal end.
  if (pendingNetworkFailure_) {
    fail(std::exchange(pendingNetworkFailure_, nullptr));
    return;
  }
  // Data that stops well before where the item should end (a download cut short) is a
  // failure to play to the end, not an end: mpv reaches the end of what it could read.
  constexpr double kEarlyEndSlack = 0.5;
  const double end = endBound();
  const auto raw = end > 0 ? handle_->getDouble("time-pos") : std::nullopt;
  std::optional<double> position = raw ? std::optional<double>(joinedPosition(*raw)) : raw;
  // Encodings joined: the end of the last one is the item's end, whether or not the joins
  // were all seen go by.
  if (raw && !joins_.empty() && *raw + joins_.back() >= end - kEarlyEndSlack) position = end;
  if (position && *position < end - kEarlyEndSlack) {
    // Only once the reader has read to the end: while it still fetches (after a switch of
    // rendition, say), the end of what is buffered is not the end of the media.
    if (readerAtEnd_) fail(FfmpegErrors::endedEarly());
    return;
  }
  ended_ = true;
  auto item = item_.lock();
  if (!item) return;
  // Played to its end, the item has read its media up to there, whatever mpv's cache told
  // last (it tells a few times a second, and a fast item ends between two reports).
  auto ranges = item->loadedTimeRanges.get();
  const CMTime endTime = timeOf(end);
  if (end > 0 && (ranges.empty() || CMTimeCompare(CMTimeRangeGetEnd(ranges.back()), endTime) < 0)) {
    const CMTime start = ranges.empty() ? kCMTimeZero : ranges.back().start;
    if (ranges.empty()) ranges.emplace_back();
    ranges.back() = CMTimeRangeFromTimeToTime(start, endTime);
    item->loadedTimeRanges = ranges;
  }
  item->reportPlayedToEndTime();
}

void MpvPlayback::cancelPendingSeeks() {
  if (pendingSeek_) completeSeek(false);
}

double MpvPlayback::endBound() const {
  auto item = item_.lock();
  if (item && CMTIME_IS_NUMERIC(item->forwardPlaybackEndTime())) {
    const double end = CMTimeGetSeconds(item->forwardPlaybackEndTime());
    return duration_ > 0 ? std::min(std::max(end, 0.0), duration_) : std::max(end, 0.0);
  }
  return duration_;
}

double MpvPlayback::startBound() const {
  auto item = item_.lock();
  if (item && CMTIME_IS_NUMERIC(item->reversePlaybackEndTime())) {
    return std::max(CMTimeGetSeconds(item->reversePlaybackEndTime()), 0.0);
  }
  return 0;
}

void MpvPlayback::applyEndTime() {
  auto item = item_.lock();
  // Playing backwards, mpv stops at its end time: the reverse playback end time then.
  const CMTime end = !item       ? kCMTimeInvalid
                     : backward_ ? item->reversePlaybackEndTime()
                                 : item->forwardPlaybackEndTime();
  std::string value =
      CMTIME_IS_NUMERIC(end) ? secondsText(std::max(CMTimeGetSeconds(end), 0.0)) : "none";
  if (value == sentEnd_) return;
  sentEnd_ = std::move(value);
  handle_->setString("end", sentEnd_);
}

std::shared_ptr<AVAssetTrack> MpvPlayback::chosenVariant() const {
  auto item = item_.lock();
  if (!item) return nullptr;
  auto video = item->asset()->tracksWithMediaType(AVMediaTypeVideo);
  // Only the variants mpv's own reader opened can play (all of them, until its track list is
  // known).
  std::vector<std::shared_ptr<AVAssetTrack>> opened;
  std::copy_if(video.begin(), video.end(), std::back_inserter(opened),
               [this](const auto& track) { return mpvVariantTrack(track).has_value(); });
  if (!opened.empty()) video = std::move(opened);
  return variantForPeakBitRate(video, item->preferredPeakBitRate(), variantRate);
}

std::optional<int> MpvPlayback::mpvVariantTrack(const std::shared_ptr<AVAssetTrack>& track) const {
  auto item = item_.lock();
  if (!item) return std::nullopt;
  std::vector<CGSize> sizes;
  std::optional<std::size_t> index;
  for (const auto& video : item->asset()->tracksWithMediaType(AVMediaTypeVideo)) {
    if (variantRate(*video) <= 0) continue;
    if (video == track) index = sizes.size();
    sizes.push_back(video->naturalSize());
  }
  return index ? MpvVariantTracks::idFor(coreDescription_.media.streams, *index, sizes)
               : std::nullopt;
}

double MpvPlayback::chosenVariantRate() const {
  auto variant = chosenVariant();
  return variant ? variantRate(*variant) : 0;
}

std::string MpvPlayback::trackChoice(MpvSource::Kind kind) const {
  auto item = item_.lock();
  if (!item || !source_) return "no";
  const auto& asset = item->asset();
  if (kind == MpvSource::Kind::Video) {
    // mpv picks the picture unless the media comes at several bit rates. Its tracks are the
    // variants its own reader opened.
    auto variant = chosenVariant();
    if (auto id = variant ? mpvVariantTrack(variant) : std::nullopt) {
      return std::to_string(*id);
    }
    auto ref = variant ? source_->trackFor(variant) : std::nullopt;
    return ref && ref->kind == kind ? std::to_string(ref->id) : "auto";
  }
  const auto characteristic =
      kind == MpvSource::Kind::Audio ? AVMediaCharacteristicAudible : AVMediaCharacteristicLegible;
  auto idOf = [&](const std::shared_ptr<AVAssetTrack>& track) -> std::optional<std::string> {
    auto ref = track ? source_->trackFor(track) : std::nullopt;
    if (!ref || ref->kind != kind) return std::nullopt;
    return std::to_string(ref->id);
  };
  if (auto group = asset->mediaSelectionGroupForMediaCharacteristic(characteristic)) {
    // Before the item is ready its selection is still the group's default.
    auto option =
        loaded_ ? item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group)
                : group->defaultOption();
    if (!option) return "no";
    return idOf(asset->trackWithTrackID(option->trackID())).value_or("no");
  }
  // Without a group, the first enabled track of the kind plays (all are, before the item
  // has reported its tracks).
  const auto& itemTracks = item->tracks.get();
  if (itemTracks.empty()) {
    for (const auto& track : asset->tracks()) {
      if (auto id = idOf(track)) return *id;
    }
    return "no";
  }
  for (const auto& track : itemTracks) {
    if (!track->isEnabled()) continue;
    if (auto id = idOf(track->assetTrack())) return *id;
  }
  return "no";
}

void MpvPlayback::applyTrackSelection() {
  const std::string audio = trackChoice(MpvSource::Kind::Audio);
  const std::string subtitle = trackChoice(MpvSource::Kind::Subtitle);
  const std::string video = trackChoice(MpvSource::Kind::Video);
  // Whether mpv reads another track of the kind than `id` (after a choice of its own). Only a
  // reader that fetches as it goes (a playlist) needs to know, and only it waits on the core.
  const bool fetching = source_ && !isPlainLocalFile(*source_);
  auto differs = [this, fetching](const char* current, const std::string& id) {
    return fetching && handle_->getString(current).value_or("no") != id;
  };
  // Where playback goes on in the new renditions: read before mpv changes tracks, as its
  // position is not to be trusted until it has restarted in them.
  const bool choosing = fetching && (audio != appliedAudio_ || subtitle != appliedSubtitle_ ||
                                     video != appliedVideo_);
  const double position = choosing ? CMTimeGetSeconds(currentTime()) : 0;
  bool changed = false;
  if (audio != appliedAudio_) {
    // mpv's own choice, made before the asset's tracks were known, may be this one already.
    const bool playing =
        appliedAudio_ == "auto" && audio == std::to_string(coreDescription_.selectedAudio);
    changed = !playing && differs("current-tracks/audio/id", audio);
    appliedAudio_ = audio;
    if (!playing) handle_->setString("aid", audio);
  }
  if (subtitle != appliedSubtitle_) {
    // Subtitle renditions are loaded whole as tracks of their own: nothing to fetch.
    const bool renditions = source_ && !source_->renditionPlaylists().empty();
    changed = changed || (!renditions && differs("current-tracks/sub/id", subtitle));
    const bool wasRendition = shownRenditionCues() != nullptr;
    appliedSubtitle_ = subtitle;
    handle_->setString("sid", subtitle);
    if (loaded_ && shownRenditionCues()) {
      cueClock_.reset();
      deliverRenditionCues(CMTimeGetSeconds(currentTime()));
    } else if (wasRendition) {
      deliverText("");
    }
  }
  if (video != appliedVideo_) {
    const bool switching = appliedVideo_ != "auto";
    changed = changed || differs("current-tracks/video/id", video);
    appliedVideo_ = video;
    handle_->setString("vid", video);
    if (switching) variantChanged();
  }
  if (changed) refreshRenditions(position);
}

void MpvPlayback::addSubtitleRenditions() {
  if (!source_ || source_->renditionPlaylists().empty()) return;
  // Each rendition is read whole on a worker thread (the core's own reader reads a rendition's
  // segments only while it is chosen, and late for the first cue), and handed to mpv as one
  // WebVTT document on the item's timeline.
  std::vector<std::string> playlists;
  for (const auto& playlist : source_->renditionPlaylists()) {
    // Through the source's load of the HTTP layer, under its rules.
    playlists.push_back(load_ ? load_->localURLFor(playlist) : playlist);
  }
  subtitleRenditionsLoading_ = static_cast<int>(playlists.size());
  std::weak_ptr<bool> alive = alive_;
  // The load is held until the reads end: the layer answers its URLs while it lives.
  DispatchQueue::global().async([this, alive, load = load_, playlists] {
    std::vector<std::vector<std::string>> renditions;
    for (const auto& playlist : playlists) {
      renditions.push_back(HlsSubtitleSegments::read(playlist, &HlsSubtitleSegments::readLocal));
    }
    // The item's time zero is the media's first presentation time, which the cues' timestamp
    // maps are measured against: asked of the core on the main queue, then the documents are
    // assembled on a worker (100,000 cues take some 0.4 s there), never on the main queue.
    DispatchQueue::main().async([this, alive, renditions = std::move(renditions)]() mutable {
      if (!alive.lock() || !handle_) return;
      const double mediaStart = handle_->getDouble("demuxer-start-time").value_or(0);
      DispatchQueue::global().async([this, alive, mediaStart, renditions = std::move(renditions)] {
        std::vector<HlsSubtitleDocument::Read> documents;
        for (const auto& segments : renditions) {
          documents.push_back(HlsSubtitleDocument::read(segments, mediaStart));
        }
        DispatchQueue::main().async([this, alive, documents = std::move(documents)]() mutable {
          if (alive.lock()) subtitleRenditionsRead(std::move(documents));
        });
      });
    });
  });
}

void MpvPlayback::subtitleRenditionsRead(std::vector<HlsSubtitleDocument::Read> renditions) {
  if (!handle_) return;
  for (auto& rendition : renditions) {
    // A rendition that could not be read is an empty track, so that the next keep their ids.
    renditionCues_.push_back(std::move(rendition.cues));
    // Added without waiting on the core.
    if (handle_->commandAsync(kSubtitleRenditionAdded,
                              {"sub-add", "memory://" + rendition.document, "auto"}) < 0) {
      --subtitleRenditionsLoading_;
    }
  }
  if (subtitleRenditionsLoading_ == 0) becomeReady();
}

void MpvPlayback::subtitleRenditionAdded() {
  if (subtitleRenditionsLoading_ > 0) --subtitleRenditionsLoading_;
  if (subtitleRenditionsLoading_ == 0) becomeReady();
}

void MpvPlayback::variantChanged() {
  auto item = item_.lock();
  auto variant = chosenVariant();
  if (!item || !variant) return;
  item->presentationSize = variant->naturalSize();
  if (accessLog_) accessLog_->variantChanged();
}

void MpvPlayback::refreshRenditions(double position) {
  // A playlist's reader fetches the segments of the renditions mpv reads, and mpv has read
  // ahead (often to the end) in the ones it read before: a rendition chosen now gets no
  // segment until the reader seeks. Playback goes on from where it is, in the new rendition.
  if (!source_ || isPlainLocalFile(*source_) || !fileLoaded_ || ended_ || failed_) return;
  if (pendingSeek_) {
    // The seek under way lands in the new renditions once sent again.
    if (!pendingSeek_->issued) return;
    pendingSeek_->id = nextSeekId_++;
    pendingSeek_->acknowledged = false;
    pendingSeek_->started = false;
    issueSeek();
    return;
  }
  // Until mpv restarts there, that is the item's position.
  refreshingAt_ = position;
  handle_->commandAsync(kRenditionsRefreshed,
                        {"seek", secondsText(std::max(position, 0.0)), "absolute+exact"});
}

void MpvPlayback::deliverText(const std::string& text) {
  auto item = item_.lock();
  if (!item) return;
  if (!loaded_) {
    textBeforeReady_ = text;
    return;
  }
  // Text delivered since the item was ready is newer than what mpv showed before.
  textBeforeReady_.reset();
  if (text == shownText_) return;
  shownText_ = text;
  std::vector<std::shared_ptr<NSAttributedString>> strings;
  if (!text.empty()) strings.push_back(NSAttributedString::make(text));
  const CMTime now = currentTime();
  for (const auto& output : item->outputs()) {
    if (auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(output)) {
      legible->deliver(strings, now);
    }
  }
}

const std::vector<HlsSubtitleDocument::Cue>* MpvPlayback::shownRenditionCues() const {
  auto item = item_.lock();
  if (!item || !source_ || renditionCues_.empty() || appliedSubtitle_ == "no") return nullptr;
  const auto& playlists = source_->renditionPlaylists();
  for (const auto& track : item->asset()->tracks()) {
    auto ref = source_->trackFor(track);
    if (!ref || ref->kind != MpvSource::Kind::Subtitle ||
        std::to_string(ref->id) != appliedSubtitle_) {
      continue;
    }
    // The real engine's probe describes each track it made with its stream.
    const auto* info = static_cast<const FfmpegStreamInfo*>(track->engineData().get());
    if (!info || info->renditionPlaylist.empty()) return nullptr;
    const auto at = std::find(playlists.begin(), playlists.end(), info->renditionPlaylist);
    const auto index = static_cast<std::size_t>(at - playlists.begin());
    return index < renditionCues_.size() ? &renditionCues_[index] : nullptr;
  }
  return nullptr;
}

void MpvPlayback::deliverRenditionCues(double position) {
  const auto* cues = shownRenditionCues();
  if (!cues) return;
  // Only a seek takes the item back (and starts the clock again): a position reported late
  // changes nothing.
  if (cueClock_ && position < *cueClock_) return;
  // The text of a moment: the cues under way, in order, one line after another.
  const auto textAt = [cues](double time) {
    std::string text;
    for (const auto& cue : *cues) {
      if (cue.start > time || cue.end <= time) continue;
      text += (text.empty() ? "" : "\n") + cue.text;
    }
    return text;
  };
  if (cueClock_) {
    // Every change of text since the last report, in order: an item played faster than real
    // time can pass cues, and the gaps between them, between two of its reports.
    std::vector<double> changes;
    for (const auto& cue : *cues) {
      if (cue.start > *cueClock_ && cue.start <= position) changes.push_back(cue.start);
      if (cue.end > *cueClock_ && cue.end <= position) changes.push_back(cue.end);
    }
    std::sort(changes.begin(), changes.end());
    for (double time : changes) deliverText(textAt(time));
  }
  cueClock_ = position;
  deliverText(textAt(position));
}

void MpvPlayback::deliverMetadata(const mpv_node& map) {
  // Streams announce what is playing now (an ICY title); the file's own tags are not timed.
  const mpv_node* title = mapValue(map, "icy-title");
  if (!title || title->format != MPV_FORMAT_STRING) return;
  const std::string text = title->u.string;
  if (text.empty() || streamTitle_ == text) return;
  streamTitle_ = text;
  auto item = item_.lock();
  if (!item) return;
  auto group =
      AVTimedMetadataGroup::make({AVMetadataItem::make(AVMetadataCommonIdentifierTitle, text)},
                                 CMTimeRangeMake(currentTime(), kCMTimeInvalid));
  for (const auto& output : item->outputs()) {
    if (auto metadata = std::dynamic_pointer_cast<AVPlayerItemMetadataOutput>(output)) {
      metadata->deliver({group}, nullptr);
    }
  }
}

void MpvPlayback::readCacheRanges(const mpv_node& state) {
  const mpv_node* ranges = mapValue(state, "seekable-ranges");
  if (!ranges || ranges->format != MPV_FORMAT_NODE_ARRAY) return;
  cachedRanges_.clear();
  for (int i = 0; i < ranges->u.list->num; ++i) {
    const mpv_node& range = ranges->u.list->values[i];
    auto start = numberOf(mapValue(range, "start"));
    auto end = numberOf(mapValue(range, "end"));
    if (start && end) cachedRanges_.emplace_back(*start, *end);
  }
}

void MpvPlayback::reportCacheRanges() {
  auto item = item_.lock();
  if (!item) return;
  std::vector<CMTimeRange> cached;
  for (const auto& [start, end] : cachedRanges_) {
    // The demuxer's cache reaches a little past the last frame: nothing is loaded beyond the
    // item's end.
    const double last = duration_ > 0 ? std::min(end, duration_) : end;
    if (last > start) cached.push_back(rangeOf(std::max(start, 0.0), last));
  }
  // Once the reader has read to the end of the media, the range it read last holds the rest
  // of the media: its last packet is a frame short of the end, where playback stops.
  if (readerAtEnd_ && duration_ > 0 && !cached.empty()) {
    cached.back() = CMTimeRangeFromTimeToTime(cached.back().start, timeOf(duration_));
  }
  if (!sameRanges(cached, item->loadedTimeRanges.get())) item->loadedTimeRanges = cached;
  if (duration_ > 0) return;
  // A live stream can be sought within its playlist's window, as far as it has grown (or,
  // when the window is not known, within what is cached).
  std::vector<CMTimeRange> seekable = cached;
  if (auto window = liveWindow_.range(); window && window->second > window->first) {
    seekable = {rangeOf(window->first, window->second)};
  }
  if (!sameRanges(seekable, item->seekableTimeRanges.get())) item->seekableTimeRanges = seekable;
}

void MpvPlayback::playlistRead(const std::string& url, const std::string& text) {
  auto playlist = HlsMediaPlaylist::parse(text);
  // The first playlist read is the source's own.
  if (!entryIsMaster_) entryIsMaster_ = !playlist.has_value();
  if (!playlist) return;
  // The first media playlist read (the source, or a master playlist's first variant) is the
  // one whose window the item shows, and whose joins of encodings its timeline runs across.
  if (!windowPlaylist_) {
    windowPlaylist_ = url;
    setJoins(playlist->discontinuities);
  }
  if (url != *windowPlaylist_ || !liveWindow_.update(*playlist)) return;
  if (loaded_ && !failed_) reportCacheRanges();
}

void MpvPlayback::reportAccessLogEntry() {
  auto item = item_.lock();
  if (!item || !handle_) return;
  const double chosen = chosenVariantRate();
  const double indicatedBitrate = chosen > 0 ? chosen : variantBitrate_ > 0 ? variantBitrate_ : -1;
  AVPlayerItemAccessLogEvent event;
  event.indicatedBitrate = indicatedBitrate;
  if (const double observed = load_ ? load_->observedBitrate() : 0; observed > 0) {
    event.observedBitrate = observed;
  } else if (indicatedBitrate > 0) {
    event.observedBitrate = indicatedBitrate;
  }
  item->reportAccessLogEvent(std::move(event));
}

bool MpvPlayback::hasVideo() const {
  auto item = item_.lock();
  if (item && !item->asset()->tracksWithMediaType(AVMediaTypeVideo).empty()) return true;
  return handle_ && handle_->getString("current-tracks/video/id").has_value();
}

std::optional<std::string> MpvPlayback::engineProperty(const std::string& name) const {
  if (!handle_) return std::nullopt;
  return handle_->getString(name.c_str());
}
