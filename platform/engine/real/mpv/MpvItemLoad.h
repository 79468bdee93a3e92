#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mpv/client.h>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/Foundation/NSError.h"
#include "platform/engine/real/RealEngineSettings.h"
#include "platform/engine/real/mpv/MpvAssetDescription.h"
#include "platform/engine/real/mpv/MpvCoreLink.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/engine/real/mpv/MpvSource.h"

// The load of the item a playback plays, and the item's status: mpv opens the media while the
// asset loads, and the item is ready once both are done. It owns what has loaded, what mpv
// waits at, the source as the asset last told it, and whether the item is ready or failed;
// what the item reports, and the item's settings mpv is given, are its playback's (Delegate).
//
//   start (first attach) ──> the core taken and given the source's options ──> loadfile
//     ──> file opened: mpv waits at its stop while the playback reads its track list,
//     duration, metadata and format, describes the asset from them (MpvAssetDescription) and
//     gives mpv the item's choice of tracks ──> file loaded ──> (an HLS source's subtitle
//     renditions read whole and added as tracks) ──> ready (duration, tracks, ranges)
//   an asset loaded (or loading) before the attach keeps its own description: the item is
//   ready once both it and mpv's file are loaded (a live stream once mpv has also shown its
//   first frame). An end-file error before the asset has loaded: the FFmpeg probe explains
//   the bad source (its error is the item's).
//   a source that cannot be played, a core that cannot start, a probe error, or an end-file
//   error before that: failed (item error)
//
// The engine is told once the item has loaded or failed (settle). Main queue only, like the
// playback that owns it; what it posts does nothing once it has gone.
class MpvItemLoad {
 public:
  // Where the item's core comes from: `take` is called once, on the start, and gives a core
  // made by the delegate's makeItemCore (without it a core is made with the settings then);
  // `settled` once the item has loaded or failed, so that the engine makes its next spare core
  // when it no longer competes with this load. `describe` (when the engine offers it) hands the
  // engine the description's describer for the item's URL asset: the engine then answers the
  // asset's next description request by giving its completion to the describer instead of
  // probing.
  struct CoreSource {
    std::function<std::unique_ptr<MpvHandle>()> take;
    std::function<void()> settled;
    std::function<void(const AVAsset*, std::weak_ptr<MpvAssetDescription::Describer>)> describe;
  };

  // What the load asks of its playback, on the main queue.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // A core for the item when the core source gives none.
    virtual std::unique_ptr<MpvHandle> makeItemCore() = 0;
    // The core has events.
    virtual void drain() = 0;
    // The item fails with `error` (the playback reports it; fail() tells the load).
    virtual void loadFailed(NSErrorPtr error) = 0;
    // The core started for `source`: the playback sets up what it observes and what it reads
    // through the HTTP layer; `location` and `subtitleFiles` (mpv's) become the layer's URLs.
    // True when the media is read through the layer.
    virtual bool coreStarted(const MpvSource& source, std::string& location,
                             std::vector<std::string>& subtitleFiles) = 0;
    // mpv is about to open the file: the item's settings go to the core.
    virtual void fileOpening() = 0;
    // The asset is described and mpv still waits at its stop: it gets the item's choice of
    // tracks before it makes its own.
    virtual void fileDescribed() = 0;
    // The asset and mpv's file have both loaded: the item becomes ready unless it waits.
    virtual void itemLoaded() = 0;
  };

  MpvItemLoad(Delegate& delegate, std::weak_ptr<AVPlayerItem> item, RealEngineSettings settings,
              CoreSource coreSource, MpvCoreLink& core, MpvAssetDescription& description);
  MpvItemLoad(const MpvItemLoad&) = delete;
  MpvItemLoad& operator=(const MpvItemLoad&) = delete;

  // mpv's stop at a file it has opened, before it chooses the tracks to play (its hook's
  // reply id).
  static constexpr std::uint64_t kFileOpenedHook = 1;
  // A file mpv reads itself (no network, no playlist whose segments may be on a server): read
  // on mpv's core thread, and playable backwards.
  static bool isPlainLocalFile(const MpvSource& source);

  // --- the sequence
  bool started() const { return started_; }
  // mpv opens the media while the asset is loaded: the core first (its options are set with
  // calls that wait for its core thread, which the probe's thread would otherwise compete
  // with for the processor), then the asset's load.
  void start(AVPlayerItem& item);
  // The asset's load answered (`error`: it failed).
  void assetDidLoad(NSErrorPtr error);
  // mpv opened the file and waits (its stop `hookId`): the description asks what describes
  // the file. Once every read has answered (propertyRead), the asset's description is
  // answered, the delegate gives mpv the item's choice of tracks, and mpv goes on.
  void fileOpened(std::uint64_t hookId);
  // A reply to one of the description's reads (null `property` for a failed one).
  void propertyRead(std::uint64_t id, const mpv_event_property* property);
  // mpv loaded the file.
  void fileLoaded();
  // mpv could not open (or read) the file: true when the failure is held for the asset's
  // load, which decides the item's error (the asset has not loaded, the item has not failed).
  bool openFailed(NSErrorPtr error);
  // mpv restarted playback (it has shown a first frame).
  void restarted() { restarted_ = true; }

  // --- what has loaded
  bool assetIsLoaded() const { return assetLoaded_; }
  bool fileIsLoaded() const { return fileLoaded_; }
  bool loadedBoth() const { return assetLoaded_ && fileLoaded_; }
  bool hasRestarted() const { return restarted_; }
  // The source of the asset as last told (null before the start, or when it cannot play).
  const MpvSource* source() const { return source_ ? &*source_ : nullptr; }
  MpvSource* source() { return source_ ? &*source_ : nullptr; }
  // Whether the source is a file mpv reads itself (isPlainLocalFile).
  bool plainLocalFile() const { return source_ && isPlainLocalFile(*source_); }

  // --- the item's status
  bool ready() const { return ready_; }
  bool failed() const { return failed_; }
  // Whether the item becomes ready now, and then it is: it is not ready or failed yet,
  // nothing `waits` (asked only then), and a stream without a known `duration` (live, the
  // asset's) has restarted (until then mpv is still starting it, and a seek it gets
  // meanwhile is not reported as one).
  bool becomeReady(CMTime duration, const std::function<bool()>& waits);
  // The item fails: false when it had already.
  bool fail();
  // The engine hears that the item has loaded or failed (once).
  void settle();

 private:
  void startCore(const MpvSource& source);
  // Every read answered: the description is answered, mpv gets the item's choice of tracks
  // and goes on (fileDescribedAfterAll, once the description has read what mpv does not tell).
  void fileDescribed();
  void fileDescribedAfterAll();

  Delegate& delegate_;
  const std::weak_ptr<AVPlayerItem> item_;
  const RealEngineSettings settings_;
  CoreSource coreSource_;
  MpvCoreLink& core_;
  MpvAssetDescription& description_;
  std::optional<MpvSource> source_;
  // mpv could not open the media before the asset's load answered.
  NSErrorPtr openFailure_;
  std::uint64_t openedHook_ = 0;
  bool started_ = false;
  bool assetLoaded_ = false;
  bool fileLoaded_ = false;
  bool restarted_ = false;  // mpv has shown a first frame
  bool ready_ = false;      // ready to play was reported
  bool failed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
