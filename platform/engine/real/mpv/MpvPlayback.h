#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mpv/client.h>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/real/RealEngineSettings.h"
#include "platform/engine/real/hls/HlsLiveWindow.h"
#include "platform/engine/real/hls/HlsSubtitleDocument.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/engine/real/mpv/MpvMediaDescription.h"
#include "platform/engine/real/mpv/MpvPicture.h"
#include "platform/engine/real/mpv/MpvSource.h"

// The real engine's playback of one item: one mpv core per item, taken on its first attach
// (the engine's spare core when it has one). Reports through the item and its player exactly
// as the simulated engine does, on the main queue.
//
//   attach ──> loadfile ──> file opened: mpv waits while the playback reads its track list,
//              duration, metadata and format, describes the asset from them and gives mpv
//              the item's choice of tracks ──> file loaded ──> (an HLS source's subtitle
//              renditions read whole and added as tracks) ──> ready (duration, tracks, ranges)
//   an asset loaded (or loading) before the attach keeps its own description: the item is
//   ready once both it and mpv's file are loaded. An end-file error before the description:
//   the FFmpeg probe explains the bad source (its error is the item's); media with a cover
//   picture (mpv does not give the picture's bytes) and HLS playlists (their renditions'
//   names and playlists, their variants' bit rates) are described by the probe too, which
//   reads a network source through the playback's own load of the HTTP layer.
//   a probe error or an end-file error before that: failed (item error)
//   ready ──> eof reached: played to end ──> seek: playing again
//         ├──> seek to (or past) the end bound: held at the end; the end is reported
//              once it plays forward
//         ├──> a negative rate (local files): plays backwards down to the reverse playback
//              end time (or the start) and holds there, without an end
//         └──> end-file error: failed to play to end
//   a network source is read through the HTTP layer (HttpLayer.h): a request that fails
//   there for good (a segment's 404, say) fails the item with the layer's error, whatever the
//   readers make of it: the source's own URL fails the load; any other request fails the item
//   to play to its end once its playback has begun (the player asked the ready item to play
//   and the position moved), or at the end mpv reaches without it.
//
// mpv's events reach the main queue through the wakeup callback, which only posts a drain;
// the drain finds the playback through a shared token that the destructor lets go, so a
// drain queued after the playback died does nothing. Positions are read from mpv when
// asked (currentTime), never forwarded frame by frame.
//
// Seeks: exact when both tolerances are zero, otherwise to a keyframe. A seek completes
// with true once mpv restarts playback after it, with false when another seek, an item
// change or a failure interrupts it. While it is pending, the position is its target.
class AccessLogSchedule;
class HttpLayerLoad;

class MpvPlayback : public MediaPlayback {
 public:
  // Where the item's core comes from: `take` is called once, on the first attach, and gives
  // a core made by makeCore (without it a core is made with the settings then); `settled` once the
  // item has loaded or failed, so that the engine makes its next spare core when it no longer
  // competes with this load. `describe` (when the engine offers it) hands the engine the playback's
  // describer for the item's URL asset: the engine then answers the asset's next description
  // request by giving its completion to the describer instead of probing.
  using DescriptionDone = std::function<void(AVAssetContents, NSErrorPtr)>;
  using Describer = std::function<void(DescriptionDone)>;
  struct CoreSource {
    std::function<std::unique_ptr<MpvHandle>()> take;
    std::function<void()> settled;
    std::function<void(const AVAsset*, std::weak_ptr<Describer>)> describe;
  };
  MpvPlayback(std::weak_ptr<AVPlayerItem> item, RealEngineSettings settings,
              CoreSource coreSource = {});
  // A core for a playback, which may be made ahead of its item on any thread: what every
  // playback observes, and its stop at the file it opens, are in place before it is taken.
  static std::unique_ptr<MpvHandle> makeCore(const RealEngineSettings& settings);
  ~MpvPlayback() override;

  void attach(const std::shared_ptr<AVPlayer>& player) override;
  void setEffectiveRate(float rate) override;
  CMTime currentTime() const override;
  std::optional<std::chrono::system_clock::time_point> currentDate() const override;
  void seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                  std::function<void(bool)> completion) override;
  void cancelPendingSeeks() override;
  void setVolume(float volume, bool muted) override;
  void itemSettingsChanged() override;
  bool drawPicture(const CGBitmapContext& context, const CGRect& rect,
                   const PictureOptions& options) override;

  // The HTTP layer's load a network source is read through (null otherwise): other readers
  // of the item's media (FfmpegSource::load) share the bytes it fetched.
  const std::shared_ptr<HttpLayerLoad>& networkLoad() const { return load_; }
  // The item's core; null before the first attach.
  const MpvHandle* core() const { return handle_.get(); }
  // Whether the core described the item's asset (the FFmpeg probe did not open it).
  bool describedByCore() const { return describedByCore_; }
  // An mpv property as text, for diagnostics and integration tests; absent before the core
  // exists or when mpv has no such value.
  std::optional<std::string> engineProperty(const std::string& name) const;

 private:
  // What the wakeup callback reaches: the playback, until it is destroyed.
  struct WakeupToken {
    MpvPlayback* playback;
    std::atomic<bool> drainPosted{false};
  };
  struct PendingSeek {
    std::uint64_t id = 0;
    std::function<void(bool)> completion;
    double target = 0;
    bool exact = true;
    // How far before and after the target a seek with tolerance may land (seconds).
    double toleranceBefore = 0;
    double toleranceAfter = 0;
    bool issued = false;        // sent to mpv
    bool acknowledged = false;  // mpv queued it
    bool started = false;       // mpv began it (restart after this means landed)
    bool toEnd = false;         // lands at the end bound, playing forward
  };
  enum Observed : std::uint64_t {
    kEofReached = 1,
    kPausedForCache,
    kSubText,
    kMetadata,
    kCacheState,
    kVariantBitrate,
    kTrackList,
    // The position, observed while a subtitle rendition's cues are the item's to deliver.
    kCueClock,
    // The position, observed where encodings join, so that no join goes by unseen.
    kJoinClock,
  };

  // The reply to a command that adds a subtitle rendition; seeks number theirs from 1.
  static constexpr std::uint64_t kSubtitleRenditionAdded = std::uint64_t(1) << 62;
  // The reply to the seek that makes mpv read renditions just chosen.
  static constexpr std::uint64_t kRenditionsRefreshed = std::uint64_t(1) << 61;

  void startLoading(AVPlayerItem& item);
  void assetDidLoad(NSErrorPtr error);
  // mpv opened the file and waits (its stop `hookId`): asks for what describes the file. Once
  // every read has answered (fileRead), fileDescribed answers the asset's description from
  // them, gives mpv the item's choice of tracks before it makes its own, and lets mpv go on.
  void fileOpened(std::uint64_t hookId);
  void fileRead(std::uint64_t id, const mpv_event_property* property);
  void fileDescribed();
  // Answers the asset's description from the core once mpv has opened the file.
  void describeIfReady();
  // Hands the asset's pending description to the FFmpeg probe.
  void describeWithProbe();
  void startCore(const MpvSource& source);
  void drain();
  void handleEvent(const mpv_event& event);
  void becomeReady();
  void fileEnded(const mpv_event_end_file& end);
  void playbackRestarted();
  void propertyChanged(std::uint64_t id, const mpv_event_property& property);
  void fail(NSErrorPtr error);
  void networkFailed(NSErrorPtr error);
  void settled();
  void applyFilter();

  void issueSeek();
  // Whether the pending seek's landing lies within its tolerances (an exact seek always does).
  bool landedWithinTolerance() const;
  void completeSeek(bool finished);
  void reportEndIfReached();
  // Reports the end of an item held at its end by a seek, on a later main-queue job (after
  // the seek's own report), once it plays forward.
  void reportHeldEndLater();
  void applyRate();
  void applyEndTime();
  void applyTrackSelection();
  // mpv's value for "aid", "sid" or "vid": a track id, "no", or "auto" for a picture mpv
  // chooses.
  std::string trackChoice(MpvSource::Kind kind) const;
  // The variant the item's peak bit rate chooses among those mpv can play; null unless the
  // media has variants.
  std::shared_ptr<AVAssetTrack> chosenVariant() const;
  double chosenVariantRate() const;
  // mpv's id of the track that plays a variant; absent when mpv's reader did not open it (or
  // before mpv's track list is known).
  std::optional<int> mpvVariantTrack(const std::shared_ptr<AVAssetTrack>& track) const;
  // After the variant changed while loaded: the presentation size and an access log entry.
  void variantChanged();
  // The cues of the subtitle rendition mpv shows; null when it shows no rendition.
  const std::vector<HlsSubtitleDocument::Cue>* shownRenditionCues() const;
  // Delivers the chosen rendition's text at `position`, and before it every cue that began
  // since the last position delivered (mpv tells only the text of the moment, as it shows
  // frames: a cue it passed between two reports, or showed no frame of, would be lost).
  void deliverRenditionCues(double position);
  // Makes mpv fetch the renditions just chosen, from `position` (the item's before the choice).
  void refreshRenditions(double position);
  // Loads the source's subtitle renditions as subtitle tracks: each is read whole on a worker
  // thread, then added as one WebVTT document; the replies come as kSubtitleRenditionAdded,
  // and the item becomes ready after the last.
  void addSubtitleRenditions();
  void subtitleRenditionsRead(std::vector<HlsSubtitleDocument::Read> renditions);
  void subtitleRenditionAdded();

  void deliverText(const std::string& text);
  void deliverMetadata(const mpv_node& map);
  // Keeps the ranges of mpv's demuxer cache from its "demuxer-cache-state"; reports them as
  // the item's loaded ranges (and a live stream's seekable ranges).
  void readCacheRanges(const mpv_node& state);
  void reportCacheRanges();
  // A playlist the HTTP layer passed to mpv's reader: the source's kind, a live window's
  // growth.
  void playlistRead(const std::string& url, const std::string& text);
  // An access log entry: the variant's rate and the load's observed bitrate.
  void reportAccessLogEntry();

  double endBound() const;
  double startBound() const;
  bool hasVideo() const;

  std::weak_ptr<AVPlayerItem> item_;
  std::weak_ptr<AVPlayer> player_;
  const RealEngineSettings settings_;
  CoreSource coreSource_;
  std::optional<MpvSource> source_;
  // mpv could not open the media before the probe answered.
  NSErrorPtr openFailure_;
  // A request of the HTTP layer failed for good: reported where the item's playback ends
  // without the rest (reportEndIfReached).
  NSErrorPtr pendingNetworkFailure_;
  // Describing the item's asset from the core: the describer the engine holds, the asset
  // and the completion of its description (until answered), what the core told so far.
  std::shared_ptr<Describer> describer_;
  std::weak_ptr<AVAsset> describedAsset_;
  DescriptionDone describeDone_;
  MpvMediaDescription coreDescription_;
  // The ranges (start, end in seconds) mpv's demuxer cache holds, as it last told.
  std::vector<std::pair<double, double>> cachedRanges_;
  // Whether the source is a master playlist (known once the HTTP layer passed it on); the media
  // playlist whose window a live item shows, and that window.
  std::optional<bool> entryIsMaster_;
  std::optional<std::string> windowPlaylist_;
  HlsLiveWindow liveWindow_;
  // mpv's name for the file's format ("hls" for a playlist), once told.
  std::string fileFormat_;
  bool describedByCore_ = false;
  // The FFmpeg graph mpv runs on the picture, if any.
  std::optional<std::string> appliedFilter_;
  std::shared_ptr<WakeupToken> token_;
  // The HTTP layer's loads of a network source and of its network subtitle files.
  std::shared_ptr<HttpLayerLoad> load_;
  std::vector<std::shared_ptr<HttpLayerLoad>> subtitleLoads_;
  std::unique_ptr<MpvHandle> handle_;
  // With a screen: the core's pictures (goes before the core).
  std::unique_ptr<MpvPicture> picture_;

  bool loadStarted_ = false;
  bool assetLoaded_ = false;
  bool fileOpened_ = false;  // mpv opened the file and told what it holds
  std::uint64_t openedHook_ = 0;
  int fileReadsPending_ = 0;
  bool fileLoaded_ = false;
  bool restarted_ = false;  // mpv has shown a first frame
  bool loaded_ = false;     // ready to play was reported
  bool failed_ = false;
  bool atEnd_ = false;       // mpv holds the item at its end
  bool reversible_ = false;  // mpv can play the item backwards
  bool backward_ = false;    // mpv plays (or last played) backwards
  bool ended_ = false;       // the end was reported
  // A seek took the item to its end bound (the media's end or the forward playback end
  // time): the item stays there, mpv paused, whatever mpv's end handling does, until a
  // seek or backward play leaves it.
  bool heldAtEnd_ = false;
  // The network reader has read to the end of the media (always, for sources that mpv
  // reads without a cache).
  bool readerAtEnd_ = true;
  bool shownFirstFrame_ = false;
  bool stalled_ = false;
  // mpv's position on the item's timeline, across the joins of encodings (HLS
  // discontinuities: their timestamps start again).
  double joinedPosition(double position) const;
  void setJoins(std::vector<double> joins);
  // Where encodings join (from the first media playlist), and what mpv's positions gain
  // after the last join passed.
  std::vector<double> joins_;
  mutable double timelineOffset_ = 0;
  mutable std::optional<double> lastRawPosition_;
  // When the access log gains entries (network sources only).
  std::unique_ptr<AccessLogSchedule> accessLog_;
  // What was last sent to mpv, so that a value it already has is not sent again (each send
  // waits for mpv's core, busy for milliseconds as a file loads). A core starts paused, at
  // full volume, unmuted, playing to the end of the file.
  bool unpausedOnce_ = false;
  double sentVolume_ = 100;
  bool sentMuted_ = false;
  std::string sentEnd_ = "none";
  float rate_ = 0.0F;
  float volume_ = 1.0F;
  bool muted_ = false;
  double duration_ = 0;  // 0 with no known end (live)
  mutable double lastPosition_ = 0;
  std::optional<PendingSeek> pendingSeek_;
  // Where mpv goes on in renditions just chosen, until it has restarted there (its position
  // meanwhile is that of the renditions it read before, up to their end).
  std::optional<double> refreshingAt_;
  std::uint64_t nextSeekId_ = 1;
  std::string appliedAudio_;
  std::string appliedSubtitle_;
  std::string appliedVideo_ = "auto";
  bool renditionsRequested_ = false;
  int subtitleRenditionsLoading_ = 0;
  std::string shownText_;
  // Each subtitle rendition's cues, in the order of the source's rendition playlists, and the
  // position up to which those of the chosen one have been delivered.
  std::vector<std::vector<HlsSubtitleDocument::Cue>> renditionCues_;
  std::optional<double> cueClock_;
  // The text mpv showed before the item was ready (the first cue of a paused item, say),
  // delivered once the item plays.
  std::optional<std::string> textBeforeReady_;
  std::optional<std::string> streamTitle_;
  double variantBitrate_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
