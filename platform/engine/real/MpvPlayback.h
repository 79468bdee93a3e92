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
#include "platform/engine/real/MpvHandle.h"
#include "platform/engine/real/MpvPicture.h"
#include "platform/engine/real/MpvSource.h"
#include "platform/engine/real/RealEngineSettings.h"

// The real engine's playback of one item: one mpv core per item, taken on its first attach
// (the engine's spare core when it has one). Reports through the item and its player exactly
// as the simulated engine does, on the main queue.
//
//   attach ──> asset probe ─────────┬──> both done ──> (an HLS source's subtitle renditions
//          └─> loadfile ──> file loaded ┘     added as tracks) ──> ready (duration, tracks,
//                                             ranges)
//   a probe error or an end-file error before that: failed (item error)
//   ready ──> eof reached: played to end ──> seek: playing again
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
class HttpLayerLoad;

class MpvPlayback : public MediaPlayback {
 public:
  // Where the item's core comes from: `take` is called once, on the first attach (without
  // it a core is made with the settings then); `settled` once the item has loaded or failed,
  // so that the engine makes its next spare core when it no longer competes with this load.
  struct CoreSource {
    std::function<std::unique_ptr<MpvHandle>()> take;
    std::function<void()> settled;
  };
  MpvPlayback(std::weak_ptr<AVPlayerItem> item, RealEngineSettings settings,
              CoreSource coreSource = {});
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
  };
  enum Observed : std::uint64_t {
    kEofReached = 1,
    kPausedForCache,
    kSubText,
    kMetadata,
    kCacheState,
    kVariantBitrate,
    kPlaybackBegun,
  };

  // The reply to a command that adds a subtitle rendition; seeks number theirs from 1.
  static constexpr std::uint64_t kSubtitleRenditionAdded = std::uint64_t(1) << 62;

  void startLoading(AVPlayerItem& item);
  void assetDidLoad(NSErrorPtr error);
  void startCore(const MpvSource& source);
  void drain();
  void handleEvent(const mpv_event& event);
  void becomeReady();
  void fileEnded(const mpv_event_end_file& end);
  void playbackRestarted();
  void propertyChanged(std::uint64_t id, const mpv_event_property& property);
  void fail(NSErrorPtr error);
  void networkFailed(NSErrorPtr error);
  // Observes the position until the item's playback has begun (see networkFailed).
  void watchForPlaybackBegun();
  void settled();
  void applyFilter();

  void issueSeek();
  // Whether the pending seek's landing lies within its tolerances (an exact seek always does).
  bool landedWithinTolerance() const;
  void completeSeek(bool finished);
  void reportEndIfReached();
  void applyRate();
  void applyEndTime();
  void applyTrackSelection();
  // mpv's value for "aid", "sid" or "vid": a track id, "no", or "auto" for a picture mpv
  // chooses.
  std::string trackChoice(MpvSource::Kind kind) const;
  // The variant the item's peak bit rate chooses; null unless the media has variants.
  std::shared_ptr<AVAssetTrack> chosenVariant() const;
  double chosenVariantRate() const;
  // After the variant changed while loaded: the presentation size and an access log entry.
  void variantChanged();
  // Makes mpv fetch the renditions just chosen, from the current position.
  void refreshRenditions();
  // Loads the source's subtitle renditions as subtitle tracks; the replies come as
  // kSubtitleRenditionAdded, and the item becomes ready after the last.
  void addSubtitleRenditions();
  void subtitleRenditionAdded();

  void deliverText(const std::string& text);
  void deliverMetadata(const mpv_node& map);
  void reportCacheRanges(const mpv_node& state);
  void reportAccessLogEntry(double indicatedBitrate);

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
  // A request of the HTTP layer failed before the item's playback began: reported once it has
  // (or at the end mpv reaches without it).
  NSErrorPtr pendingNetworkFailure_;
  bool watchingPlaybackBegun_ = false;
  bool playbackBegun_ = false;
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
  bool fileLoaded_ = false;
  bool restarted_ = false;  // mpv has shown a first frame
  bool loaded_ = false;     // ready to play was reported
  bool failed_ = false;
  bool atEnd_ = false;       // mpv holds the item at its end
  bool reversible_ = false;  // mpv can play the item backwards
  bool backward_ = false;    // mpv plays (or last played) backwards
  bool ended_ = false;       // the end was reported
  bool shownFirstFrame_ = false;
  bool stalled_ = false;
  bool loggedStart_ = false;
  float rate_ = 0.0F;
  float volume_ = 1.0F;
  bool muted_ = false;
  double duration_ = 0;  // 0 with no known end (live)
  mutable double lastPosition_ = 0;
  std::optional<PendingSeek> pendingSeek_;
  std::uint64_t nextSeekId_ = 1;
  std::string appliedAudio_;
  std::string appliedSubtitle_;
  std::string appliedVideo_ = "auto";
  bool renditionsRequested_ = false;
  int subtitleRenditionsLoading_ = 0;
  std::string shownText_;
  std::optional<std::string> streamTitle_;
  double variantBitrate_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
