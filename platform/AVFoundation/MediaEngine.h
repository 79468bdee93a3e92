#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AVFoundation/AVAssetContents.h"
#include "platform/AVFoundation/AVLayerVideoGravity.h"
#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/Foundation/NSError.h"
#include "platform/Foundation/NSURL.h"

class AVAsset;
class AVURLAsset;
class AVPlayer;
class AVPlayerItem;
class AVVideoComposition;

// The engine's side of one player item: made by the engine when the item is first put in
// a player, owned by the item. Every call comes from the model on the main queue. The
// playback reports back only by assigning the item's and the player's observable
// properties and posting the item's notifications, on the main queue (through the item's
// report* operations where the player must react).
class MediaPlayback {
 public:
  virtual ~MediaPlayback() = default;

  // The item went into `player` (its position goes back to the start) or, with null, left
  // its player. Loading starts on the first attach.
  virtual void attach(const std::shared_ptr<AVPlayer>& player) = 0;
  // The rate at which the item's time should advance: the player's rate while its
  // timeControlStatus is playing, 0 otherwise. The engine still holds time while its
  // buffer is empty.
  virtual void setEffectiveRate(float rate) = 0;
  virtual CMTime currentTime() const = 0;
  // The calendar date of the current position, for media that carries one.
  virtual std::optional<std::chrono::system_clock::time_point> currentDate() const = 0;
  // Moves to `time` within the tolerances; `completion(finished)` runs on the main queue once
  // the seek has landed, with false when another seek or an item change interrupted it.
  virtual void seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                          std::function<void(bool)> completion) = 0;
  // Completes every pending seek with false.
  virtual void cancelPendingSeeks() = 0;
  virtual void setVolume(float volume, bool muted) = 0;
  // The item's end times, media selection, enabled tracks or outputs changed.
  virtual void itemSettingsChanged() = 0;

  // How the item's picture is shown in one place of the screen.
  struct PictureOptions {
    AVLayerVideoGravity gravity = AVLayerVideoGravityResizeAspect;
    // The share of the height at the bottom that the application draws over (0 to 0.9): the
    // engine's subtitles go above it.
    double subtitleInset = 0;
  };
  // Draws the item's current picture into `rect` of `context` (black where the picture
  // leaves room) and answers true; false, drawing nothing, while there is no picture to
  // show (no video, nothing decoded yet, an engine that shows no video). An engine that
  // draws pictures asks the render server for a new rendering (CARenderServer) whenever it
  // has a new one. Main queue.
  virtual bool drawPicture(const CGBitmapContext& /*context*/, const CGRect& /*rect*/,
                           const PictureOptions& /*options*/) {
    return false;
  }
  // Whether drawPicture would draw another picture than it drew last (a new frame, or a
  // picture drawn again for new options): the screen draws the item's place again only then.
  // An engine that cannot tell answers true. Main queue.
  virtual bool hasNewPicture() const { return true; }
};

// What to export and where (AVAssetExportSession's settings).
struct MediaExportRequest {
  std::shared_ptr<AVAsset> asset;
  std::shared_ptr<AVVideoComposition> videoComposition;
  std::string presetName;
  NSURL outputURL;
  AVFileType outputFileType;
  bool shouldOptimizeForNetworkUse = false;
};

// How an export ended: written, failed, or cancelled (by the session, or by the system).
enum class MediaExportOutcome { Completed, Failed, Cancelled };

// Whatever plays media under the AV object model: the simulated engine in tests, a real
// backend in the application. Chosen once with setCurrent; the model asks current().
class MediaEngine {
 public:
  virtual ~MediaEngine() = default;

  // The installed engine; aborts with a clear message when none is installed.
  static MediaEngine& current();
  static bool hasCurrent();
  // Installs `engine` (null uninstalls). Main queue, before any asset is loaded.
  static void setCurrent(std::shared_ptr<MediaEngine> engine);

  // Finds out what the asset's URL holds; `done` runs once, on the main queue, with the
  // contents or an error. The tracks' asset is set by the model.
  virtual void probe(const std::shared_ptr<AVURLAsset>& asset,
                     std::function<void(AVAssetContents, NSErrorPtr)> done) = 0;
  // The playback of `item` (held weakly by the playback).
  virtual std::unique_ptr<MediaPlayback> createPlayback(
      const std::shared_ptr<AVPlayerItem>& item) = 0;
  // Writes the asset (through the composition, when given) to the output URL; `done` runs
  // once, on the main queue, with the outcome and, for a failure or a cancellation, the
  // error that explains it (may be null for a cancellation). `cancelled` is polled by the
  // engine: a session that asked to cancel ends as cancelled.
  virtual void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                           std::function<void(MediaExportOutcome, NSErrorPtr)> done) = 0;
};
