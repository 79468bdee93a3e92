#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/CoreMedia/CMTime.h"

// The playback's seek under way and the item's end: which seek mpv is working on, when it
// has landed, and whether the item has ended. It sends nothing itself: MpvItemSeeks sends
// the commands it answers and reports what it decides.
//
//   begin ──> pending ──issue (the item is ready)──> issued ──mpv's reply──> acknowledged
//     ──mpv's seek event──> started ──mpv restarts playback──> landed
//   landed within the tolerances (an exact seek always is) ──> complete(true)
//   landed outside (a keyframe seek lands on the keyframe before the target, however far
//   back) ──> renew(exact) ──> issued again, to the exact target
//   another seek, an item change, a failure, a refused command ──> complete(false)
//
// Exact when both tolerances are zero, otherwise to a keyframe. While a seek is pending the
// position is its target.
//
// The end:
//   ready ──> mpv at its end (eof reached) ──> judgeEnd: played to end
//         ├──> a seek to (or past) the end bound: issued to the bound exactly and held at the
//         │    end (mpv paused, whatever its own end handling does); the end is reported
//         │    once the item plays forward (endHeldEnd), until a seek or backward play leaves
//         ├──> played backwards to its start (or reverse end time): holds there, no end
//         └──> mpv at an end well before the end bound (a download cut short), once the
//              reader has read to its end: ended early, a failure to play to the end
// Main queue only, like MpvItemSeeks, which owns it.
class MpvSeekState {
 public:
  using Completion = std::function<void(bool)>;
  // A seek command for mpv: its reply id (from 1), target in seconds, exact or to a keyframe.
  struct Command {
    std::uint64_t id = 0;
    double target = 0;
    bool exact = true;
    // Goes to the end bound, where the item is held.
    bool toEnd = false;
  };
  // A seek just completed: its completion (called by the owner, later, with the outcome),
  // and whether it took the item to its end bound.
  struct Completed {
    Completion completion;
    bool toEnd = false;
  };

  // --- the seek under way
  // A seek to `target` seconds: the item leaves its end. The owner completes the one
  // pending first.
  void begin(double target, CMTime toleranceBefore, CMTime toleranceAfter, Completion completion);
  bool pending() const { return seek_.has_value(); }
  bool issued() const { return seek_ && seek_->issued; }
  // The pending seek's target; pending only.
  double target() const { return seek_->target; }
  // The command that sends the pending seek. Forward (not `backward`) to or past
  // `endBound` (> 0; 0 for none), it goes to the bound exactly and holds the item there.
  Command issue(double endBound, bool backward);
  // The pending seek is sent again under a new id (`exact`: to the exact target now).
  void renew(bool exact);
  // Whether a reply numbered `id` answers the pending seek's command.
  bool awaitsReply(std::uint64_t id) const { return seek_ && seek_->id == id; }
  void acknowledged();
  // mpv began a seek: the pending one, once mpv has taken its command.
  void mpvSeeked();
  // Whether mpv restarted playback after the pending seek, so that it has landed.
  bool landed() const { return seek_ && seek_->started; }
  // Whether the landing at `position` (mpv's, absent when unknown; asked only of a seek with
  // tolerance) lies within the tolerances.
  bool landedWithinTolerance(const std::function<std::optional<double>()>& position) const;
  Completed complete();

  // --- the end
  // mpv's "eof-reached"; false when ignored (held at the end by a seek, the item stays).
  bool eofReached(bool atEnd);
  // mpv ended the file at its end (when it could not keep it open there).
  void fileEnded() { atEnd_ = true; }
  // Whether the network reader has read to the end of the media (always, for sources mpv
  // reads without a cache); true when that changed.
  bool readerAtEnd(bool atEnd);
  void setReaderAtEnd(bool atEnd) { readerAtEnd_ = atEnd; }
  bool atEnd() const { return atEnd_; }
  bool readerAtEnd() const { return readerAtEnd_; }
  bool ended() const { return ended_; }
  bool heldAtEnd() const { return heldAtEnd_; }
  // Playing backwards leaves the end a seek held the item at.
  void leaveHeldEnd() { heldAtEnd_ = false; }

  // How far before the end bound mpv's end still counts as the item's end.
  static constexpr double kEarlyEndSlack = 0.5;

  enum class EndVerdict {
    NotYet,
    // A request the readers skipped failed: no normal end (MpvNetworkFailureRule).
    NetworkFailure,
    EndedEarly,
    Ended,
  };
  // What mpv at its end means for an item that is `loaded` (ready), has not `failed`, plays
  // `backward` or not, holds a network failure or not, with its `endBound` (0: none) and
  // mpv's `position` (asked only with an end bound). Ended once.
  EndVerdict judgeEnd(bool loaded, bool failed, bool backward, bool networkFailureHeld,
                      double endBound, const std::function<std::optional<double>()>& position);
  // The held item plays forward, with no seek pending: true when its end is now reported.
  bool endHeldEnd();

 private:
  struct Seek {
    std::uint64_t id = 0;
    Completion completion;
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

  std::optional<Seek> seek_;
  std::uint64_t nextId_ = 1;
  bool atEnd_ = false;  // mpv holds the item at its end
  bool ended_ = false;  // the end was reported
  // A seek took the item to its end bound (the media's end or the forward playback end
  // time): the item stays there, mpv paused, whatever mpv's end handling does, until a
  // seek or backward play leaves it.
  bool heldAtEnd_ = false;
  bool readerAtEnd_ = true;
};
