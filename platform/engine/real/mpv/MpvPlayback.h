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
#include "platform/engine/real/mpv/MpvAccessLog.h"
#include "platform/engine/real/mpv/MpvAssetDescription.h"
#include "platform/engine/real/mpv/MpvCoreLink.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/engine/real/mpv/MpvItemLoad.h"
#include "platform/engine/real/mpv/MpvItemOutputs.h"
#include "platform/engine/real/mpv/MpvItemSeeks.h"
#include "platform/engine/real/mpv/MpvItemTimeline.h"
#include "platform/engine/real/mpv/MpvLoadedRanges.h"
#include "platform/engine/real/mpv/MpvNetworkFailureRule.h"
#include "platform/engine/real/mpv/MpvNetworkLoads.h"
#include "platform/engine/real/mpv/MpvRenditionTracks.h"
#include "platform/engine/real/mpv/MpvSource.h"
#include "platform/engine/real/mpv/MpvTrackChoice.h"

// The real engine's playback of one item: one mpv core per item, taken on its first attach
// (the engine's spare core when it has one). Reports through the item and its player exactly
// as the simulated engine does, on the main queue. The playback is the wiring between mpv's
// events and the collaborators that own the state and rules of each concern:
//
//   attach ──> loads (MpvItemLoad: the core opens the file, the asset is described, an HLS
//              source's subtitle renditions are added as tracks by MpvRenditionTracks)
//              ──> ready, or failed (item error)
//   ready ──> plays, seeks, ends (MpvItemSeeks) ──> end-file error: failed to play to end
//
//   what has loaded, what mpv waits at, the source; ready, failed   MpvItemLoad
//   the asset's description at mpv's stop, and the probe's part     MpvAssetDescription
//   seeks (pending, issued, landed), held at the end, the end rule  MpvSeekState
//   the seeks sent, renditions just chosen, the position, the end   MpvItemSeeks
//   a network request that failed for good: when it fails the item  MpvNetworkFailureRule
//   subtitle renditions read whole, and their cue clock             MpvSubtitleRenditions
//   the renditions added to mpv as tracks, the shown one's cues     MpvRenditionTracks
//   loaded and seekable ranges, a live playlist's window            MpvLoadedRanges
//   the duration, the end bound, where a seek lands, joins          MpvItemTimeline
//   what an access log entry says (AccessLogSchedule: when)         MpvAccessLog
//   the HTTP layer's loads of the source and its subtitle files     MpvNetworkLoads
//   which of mpv's tracks play the item's choice, and the variant   MpvTrackChoice
//   the text on screen and a stream's titles, to the item's outputs MpvItemOutputs
//   the core, its picture, its wakeup, the values last sent to it   MpvCoreLink
//
// A network source is read through the HTTP layer (platform/net/HttpLayer.h), media and
// sideloaded subtitle files alike: the layer applies the source's request rules and reports
// what fails, and the playlists it passed on to mpv's reader.
//
// mpv's events reach the main queue through the wakeup callback (MpvCoreLink), which only
// posts a drain; a drain queued after the playback died does nothing. Positions are read
// from mpv when asked (currentTime), never forwarded frame by frame.
class AccessLogSchedule;
class HttpLayerLoad;

class MpvPlayback : public MediaPlayback,
                    private MpvItemLoad::Delegate,
                    private MpvItemSeeks::Delegate {
 public:
  // Where the item's core comes from (MpvItemLoad::CoreSource): taken on the first attach,
  // told once the item has loaded or failed, and the describer of its URL asset.
  using DescriptionDone = MpvAssetDescription::DescriptionDone;
  using Describer = MpvAssetDescription::Describer;
  using CoreSource = MpvItemLoad::CoreSource;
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
  bool hasNewPicture() const override;

  // The HTTP layer's load a network source is read through (null otherwise): other readers
  // of the item's media (FfmpegSource::load) share the bytes it fetched.
  const std::shared_ptr<HttpLayerLoad>& networkLoad() const { return loads_.media(); }
  // The item's core; null before the first attach.
  const MpvHandle* core() const { return core_.handle(); }
  // Whether the core described the item's asset (the FFmpeg probe did not open it).
  bool describedByCore() const { return description_.describedByCore(); }
  // An mpv property as text, for diagnostics and integration tests; absent before the core
  // exists or when mpv has no such value.
  std::optional<std::string> engineProperty(const std::string& name) const;

 private:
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

  // --- loading (MpvItemLoad drives it; what it asks of the playback)
  std::unique_ptr<MpvHandle> makeItemCore() override;
  void drain() override;
  void loadFailed(NSErrorPtr error) override { fail(std::move(error)); }
  bool coreStarted(const MpvSource& source, std::string& location,
                   std::vector<std::string>& subtitleFiles) override;
  void fileOpening() override;
  void fileDescribed() override;
  void itemLoaded() override { becomeReady(); }
  MpvAssetDescription::StreamFacts streamFacts(const std::string& fileFormat);
  // Where encodings join (MpvItemTimeline::setJoins), once known.
  void setJoins(std::vector<double> joins);
  void handleEvent(const mpv_event& event);
  void commandReplied(const mpv_event& event);
  void becomeReady();
  void fileEnded(const mpv_event_end_file& end);
  void playbackRestarted();
  void propertyChanged(std::uint64_t id, const mpv_event_property& property);
  void fail(NSErrorPtr error);
  void networkFailed(NSErrorPtr error);
  void applyFilter();
  // A legible output of the item that suppresses the player's own subtitle rendering (the
  // application draws the text it delivers) hides mpv's subtitles; the text still comes.
  void applySubtitleRendering();

  // --- seeks and the end (MpvItemSeeks drives them; what it asks of the playback)
  float rate() const override { return rate_; }
  bool backward() const override { return backward_; }
  void applyRate() override;
  void endFailed(NSErrorPtr error) override { fail(std::move(error)); }
  void applyEndTime();

  // --- tracks and variants
  void applyTrackSelection();
  // mpv's value for "aid", "sid" or "vid" (MpvTrackChoice::choose).
  std::string trackChoice(MpvSource::Kind kind) const;
  std::optional<MpvTrackChoice::Context> trackContext() const;
  std::shared_ptr<AVAssetTrack> chosenVariant() const;
  double chosenVariantRate() const;
  // After the variant changed while loaded: the presentation size and an access log entry.
  void variantChanged();
  // Makes mpv fetch the renditions just chosen, from `position` (the item's before the choice).
  void refreshRenditions(double position);

  // --- text, metadata, ranges, access log
  void deliverText(const std::string& text);
  void reportCacheRanges();
  // A playlist the HTTP layer passed to mpv's reader: the source's kind, a live window's
  // growth.
  void playlistRead(const std::string& url, const std::string& text);
  // An access log entry: the variant's rate and the load's observed bitrate.
  void reportAccessLogEntry();

  double endBound() const;
  bool hasVideo() const;
  // Whether the ready item's subtitles are still the media's defaults (or a rendition's choice
  // is still on its way to mpv), the item having some to choose from and not having played:
  // its picture is held until they are chosen.
  bool subtitlesToChoose() const;
  // The picture held for the choice of subtitles shows once they are chosen.
  void showHeldPicture();

  std::weak_ptr<AVPlayerItem> item_;
  std::weak_ptr<AVPlayer> player_;
  const RealEngineSettings settings_;
  MpvNetworkFailureRule networkFailures_;
  MpvAssetDescription description_{
      [this](const std::string& fileFormat) { return streamFacts(fileFormat); }};
  MpvLoadedRanges ranges_;
  MpvAccessLog accessLog_;
  // When the access log gains entries (network sources only).
  std::unique_ptr<AccessLogSchedule> accessLogSchedule_;
  MpvTrackChoice tracks_;
  MpvItemTimeline timeline_;
  MpvItemOutputs outputs_;
  MpvNetworkLoads loads_;
  MpvCoreLink core_;
  MpvItemLoad load_;
  MpvItemSeeks seeks_{*this, item_, core_, load_, timeline_, networkFailures_};
  MpvRenditionTracks renditions_{
      core_,
      {[this](std::vector<std::optional<int>> trackIds) {
         if (auto* source = load_.source()) source->useRenditionTrackIds(trackIds);
         becomeReady();
       },
       [this]() -> std::optional<std::size_t> {
         auto context = trackContext();
         return context ? tracks_.shownRendition(*context) : std::nullopt;
       },
       [this](const std::string& text) { deliverText(text); }}};

  bool backward_ = false;  // mpv plays (or last played) backwards
  bool shownFirstFrame_ = false;
  // A picture was asked for while the subtitles were still to choose.
  bool pictureHeld_ = false;
  bool stalled_ = false;
  // mpv has been told to play (a core starts paused).
  bool unpausedOnce_ = false;
  float rate_ = 0.0F;
  float volume_ = 1.0F;
  bool muted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
