#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ios/Video/SelectedTrackCriteria.h"
#include "ios/Video/TextTrack.h"
#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/core/Task.h"

class AVPlayer;
class AVPlayerItem;

// Stateless operations on the platform player, on behalf of the player view: seeking,
// choosing the sideloaded subtitle track, choosing an option of a media selection group,
// and configuring the application's audio session. Main queue only. None of them reports
// to the script or to the component log.
class RCTPlayerOperations {
 public:
  RCTPlayerOperations() = delete;

  // Seeks `playerItem` through `player` to `seekTime` seconds (timescale 1000) with
  // `seekTolerance` milliseconds, truncated toward zero, both before and after (0 asks for
  // an exact seek). A player that is playing (`paused` false) is paused first. `completion`
  // gets the platform's finished flag (false when the seek was interrupted), on the main
  // queue.
  //
  // Answers false, touching nothing and never calling `completion`, when the seek is
  // refused: no player or item, a time that is not finite, or a tolerance that is not a
  // finite count of milliseconds from 0 up to what a 64-bit integer holds. When the item
  // is already at the target time it answers true and does nothing more: no pause, no
  // seek, and `completion` is not called.
  static bool seek(const std::shared_ptr<AVPlayer>& player,
                   const std::shared_ptr<AVPlayerItem>& playerItem, bool paused, float seekTime,
                   float seekTolerance, std::function<void(bool)> completion);

  // Shows the sideloaded subtitle track that `criteria` picks from `textTracks` and hides
  // the others. The item is a composition whose legible tracks follow its video and audio
  // tracks in the order of `textTracks`; every track from the first legible one on is
  // enabled exactly when it is the one picked. Tracks before it are never touched, and an
  // item without any legible track is left as it is (its picture and sound are not a
  // subtitle choice). No player or no current item: nothing happens.
  static void setSideloadedText(const std::shared_ptr<AVPlayer>& player,
                                const std::vector<TextTrack>& textTracks,
                                const std::optional<SelectedTrackCriteria>& criteria);

  // Selects, in the current item's media selection group for `characteristic`, the option
  // that `criteria` picks ("disabled", or no match, clears the selection), or lets the item
  // choose by the user's preferences (no criteria, "system", any other type). The group
  // loads asynchronously; a group that fails to load, or is missing, changes nothing. The
  // choice is applied to the item that is current when the group has loaded. Finishes on
  // the main queue; the caller need not wait for it.
  static Task<void> setMediaSelectionTrackForCharacteristic(
      std::shared_ptr<AVPlayer> player, AVMediaCharacteristic characteristic,
      std::optional<SelectedTrackCriteria> criteria);
  // The same choice at once, for an item whose asset has loaded (a ready item's has): the
  // group is the asset's, read without waiting. An asset not loaded, or that failed to
  // load, changes nothing.
  static void selectMediaSelectionTrackForCharacteristic(
      const std::shared_ptr<AVPlayer>& player, const AVMediaCharacteristic& characteristic,
      const std::optional<SelectedTrackCriteria>& criteria);

  // Sets the shared audio session's category from `ignoreSilentSwitch` ("ignore": playback,
  // or play-and-record with the "earpiece" output; "obey": ambient; anything else: none)
  // and its options from `mixWithOthers` ("mix", "duck", anything else: none), in one call.
  // With options and no category, the current category is set again with them; with
  // neither, nothing happens. A failure is written to standard output, in its quoted form,
  // and the session keeps whatever state it has.
  static void configureAudio(const std::string& ignoreSilentSwitch,
                             const std::string& mixWithOthers, const std::string& audioOutput);

  // Whether `seek` takes this time and tolerance: a finite time, and a finite tolerance
  // from 0 up to what a 64-bit count of milliseconds holds.
  static bool acceptsSeek(float seekTime, float seekTolerance);

  // `text` read as a decimal integer: an optional sign and at least one digit, nothing
  // else, within 64 bits. Absent otherwise.
  static std::optional<long long> parseIndex(const std::optional<std::string>& text);
};
