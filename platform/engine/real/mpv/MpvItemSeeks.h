#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/Foundation/NSError.h"
#include "platform/engine/real/mpv/MpvCoreLink.h"
#include "platform/engine/real/mpv/MpvItemLoad.h"
#include "platform/engine/real/mpv/MpvItemTimeline.h"
#include "platform/engine/real/mpv/MpvNetworkFailureRule.h"
#include "platform/engine/real/mpv/MpvSeekState.h"

// The item's seeks as mpv carries them out, its end as it is reported, and where the item is
// meanwhile: sends the seek commands the seek state answers (MpvSeekState, which owns where
// each seek is and the end rule), completes each seek on a later main-queue job, and reports
// the end it judges.
//
//   begin ──> issue (once the item is ready) ──> "seek" to the target (to the end bound
//     exactly, where the item is then held) ──> mpv's reply (replied) ──> mpv restarts
//     (restarted): landed within the tolerances ──> complete(true) ──> the end, if reached
//                  outside them ──> issued again, exactly
//   a live stream mpv cannot seek in yet: completes where it is, at once
//   a refused command, another seek, a failure ──> complete(false)
//   held at the end by a seek, playing forward ──> the end, on a later main-queue job
//   mpv at its end ──> reportEndIfReached: the end, a held network failure, or ended early
//   renditions just chosen (refreshAt) ──> "seek" to where the item is, which it stays at
//     until mpv has restarted there (or refused)
//
// Main queue only, like the playback that owns it; what it posts does nothing once it has
// gone but the completions, which always come.
class MpvItemSeeks {
 public:
  // What the seeks ask of their playback.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The player's rate, and whether mpv plays backwards.
    virtual float rate() const = 0;
    virtual bool backward() const = 0;
    // A seek went to mpv: it plays on at the player's rate (at its end, mpv paused itself).
    virtual void applyRate() = 0;
    // The item fails to play to its end.
    virtual void endFailed(NSErrorPtr error) = 0;
  };

  MpvItemSeeks(Delegate& delegate, std::weak_ptr<AVPlayerItem> item, MpvCoreLink& core,
               const MpvItemLoad& load, const MpvItemTimeline& timeline,
               MpvNetworkFailureRule& networkFailures);
  MpvItemSeeks(const MpvItemSeeks&) = delete;
  MpvItemSeeks& operator=(const MpvItemSeeks&) = delete;

  // --- the seek under way
  // A seek to `target` seconds; the owner completes the one pending first (cancel).
  void begin(double target, CMTime toleranceBefore, CMTime toleranceAfter,
             MpvSeekState::Completion completion) {
    state_.begin(target, toleranceBefore, toleranceAfter, std::move(completion));
    lastPosition_ = target;
  }
  // Sends the pending seek to mpv.
  void issue();
  // Sends the pending seek when it has not been sent yet (the item just became ready).
  void issueWaiting() {
    if (state_.pending() && !state_.issued()) issue();
  }
  // Sends the pending seek again, to land in renditions just chosen: false when none is
  // pending (one not sent yet will land there anyway).
  bool reissue();
  // The pending seek completes with `finished` (its completion on a later main-queue job);
  // finished, it reports the end it reached.
  void complete(bool finished);
  // The pending seek, if any, completes unfinished.
  void cancel() {
    if (state_.pending()) complete(false);
  }
  // The playback goes: a pending seek completes unfinished, while the run loop lives.
  void leave();
  // A reply to one of mpv's commands (`error` < 0: refused).
  void replied(std::uint64_t id, int error);
  // mpv restarted playback: renditions just chosen are read from there; a seek that landed
  // completes, or goes on to its exact target.
  void restarted();
  bool pending() const { return state_.pending(); }
  // The pending seek's target; pending only.
  double target() const { return state_.target(); }

  // --- renditions just chosen
  // The reply to the seek that makes mpv read renditions just chosen (the item's seeks
  // number theirs from 1).
  static constexpr std::uint64_t kRenditionsRefreshed = std::uint64_t(1) << 61;
  // mpv is sought where the item is (`position`, seconds): a playlist's reader then fetches
  // the renditions just chosen, and a paused frame shows a subtitle file chosen on it.
  void refreshAt(double position);
  // Where mpv goes on in renditions just chosen, until it has restarted there (its position
  // meanwhile is that of the renditions it read before, up to their end).
  const std::optional<double>& refreshingAt() const { return refreshingAt_; }
  // Whether mpv is not yet where the item is going: a seek is pending, or mpv goes on in
  // renditions just chosen.
  bool moving() const { return state_.pending() || refreshingAt_.has_value(); }

  // --- where the item is
  // The item's position in seconds: a pending seek's target; the end bound of an item that
  // ended, or is held at its end (wherever mpv's last frame began); where mpv goes on in
  // renditions just chosen; else mpv's (`mpv`, asked only then; absent when mpv is not to
  // be asked or does not tell), else where the item was last.
  double position(const std::function<std::optional<double>()>& mpv) const;

  // --- the end
  // Reports what mpv at its end means for the item (MpvSeekState::judgeEnd).
  void reportEndIfReached();
  // mpv at its end: judged on the main queue's next turn, after the text mpv cleared on the
  // way there, whose delivery to the item's outputs is queued (unless a seek came meanwhile).
  void reportEndAfterQueuedText();
  // Reports the end of an item held at its end by a seek, on a later main-queue job (after
  // the seek's own report), once it plays forward.
  void reportHeldEndLater();
  // What mpv tells of its end and of its reader (MpvSeekState).
  void mpvSeeked() { state_.mpvSeeked(); }
  bool eofReached(bool atEnd) { return state_.eofReached(atEnd); }
  void fileEnded() { state_.fileEnded(); }
  bool readerAtEnd(bool atEnd) { return state_.readerAtEnd(atEnd); }
  void setReaderAtEnd(bool atEnd) { state_.setReaderAtEnd(atEnd); }
  void leaveHeldEnd() { state_.leaveHeldEnd(); }
  bool atEnd() const { return state_.atEnd(); }
  bool readerAtEnd() const { return state_.readerAtEnd(); }
  bool ended() const { return state_.ended(); }
  bool heldAtEnd() const { return state_.heldAtEnd(); }

 private:
  double endBound() const { return timeline_.endBound(item_.lock().get()); }

  Delegate& delegate_;
  const std::weak_ptr<AVPlayerItem> item_;
  MpvCoreLink& core_;
  const MpvItemLoad& load_;
  const MpvItemTimeline& timeline_;
  MpvNetworkFailureRule& networkFailures_;
  MpvSeekState state_;
  std::optional<double> refreshingAt_;
  // Where the item was last known to be.
  mutable double lastPosition_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
