#include "platform/engine/real/mpv/MpvSeekState.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

bool isZero(CMTime tolerance) {
  return CMTIME_IS_NUMERIC(tolerance) && CMTimeCompare(tolerance, kCMTimeZero) == 0;
}

// An infinite tolerance allows any landing; an invalid one counts as none.
double allowed(CMTime tolerance) {
  if (CMTIME_IS_POSITIVE_INFINITY(tolerance)) return std::numeric_limits<double>::infinity();
  return CMTIME_IS_NUMERIC(tolerance) ? std::max(CMTimeGetSeconds(tolerance), 0.0) : 0.0;
}

}  // namespace

void MpvSeekState::begin(double target, CMTime toleranceBefore, CMTime toleranceAfter,
                         Completion completion) {
  Seek seek;
  seek.id = nextId_++;
  seek.completion = std::move(completion);
  seek.target = target;
  seek.exact = isZero(toleranceBefore) && isZero(toleranceAfter);
  seek.toleranceBefore = allowed(toleranceBefore);
  seek.toleranceAfter = allowed(toleranceAfter);
  seek_ = std::move(seek);
  atEnd_ = false;
  ended_ = false;
  heldAtEnd_ = false;
}

MpvSeekState::Command MpvSeekState::issue(double endBound, bool backward) {
  seek_->issued = true;
  if (endBound > 0 && !backward && seek_->target >= endBound) {
    // To the end bound: mpv lands on the end exactly and is held there, paused. mpv's own
    // handling of a position at its end time would fall back or stop without an end.
    seek_->target = endBound;
    seek_->exact = true;
    seek_->toEnd = true;
    heldAtEnd_ = true;
  }
  return Command{seek_->id, seek_->target, seek_->exact, seek_->toEnd};
}

void MpvSeekState::renew(bool exact) {
  if (exact) seek_->exact = true;
  seek_->id = nextId_++;
  seek_->acknowledged = false;
  seek_->started = false;
}

void MpvSeekState::acknowledged() {
  if (seek_) seek_->acknowledged = true;
}

void MpvSeekState::mpvSeeked() {
  if (seek_ && seek_->acknowledged) seek_->started = true;
}

bool MpvSeekState::landedWithinTolerance(
    const std::function<std::optional<double>()>& position) const {
  if (seek_->exact) return true;
  const auto landing = position();
  if (!landing) return true;
  // Half a millisecond of slack: mpv's positions are rounded frame times.
  constexpr double kSlack = 0.0005;
  return *landing >= seek_->target - seek_->toleranceBefore - kSlack &&
         *landing <= seek_->target + seek_->toleranceAfter + kSlack;
}

MpvSeekState::Completed MpvSeekState::complete() {
  Completed completed{std::move(seek_->completion), seek_->toEnd};
  seek_.reset();
  return completed;
}

bool MpvSeekState::eofReached(bool atEnd) {
  if (heldAtEnd_) return false;
  atEnd_ = atEnd;
  if (!atEnd_) ended_ = false;
  return true;
}

bool MpvSeekState::readerAtEnd(bool atEnd) {
  if (atEnd == readerAtEnd_) return false;
  readerAtEnd_ = atEnd;
  return true;
}

MpvSeekState::EndVerdict MpvSeekState::judgeEnd(
    bool loaded, bool failed, bool backward, bool networkFailureHeld, double endBound,
    const std::function<std::optional<double>()>& position) {
  // Played backwards to its start (or reverse end time), an item holds there without an end.
  if (!atEnd_ || !loaded || ended_ || failed || backward) return EndVerdict::NotYet;
  // What the readers skipped (a segment the layer could not fetch) is no normal end.
  if (networkFailureHeld) return EndVerdict::NetworkFailure;
  // Data that stops well before where the item should end (a download cut short) is a
  // failure to play to the end, not an end: mpv reaches the end of what it could read.
  const auto at = endBound > 0 ? position() : std::nullopt;
  if (at && *at < endBound - kEarlyEndSlack) {
    // Only once the reader has read to the end: while it still fetches (after a switch of
    // rendition, say), the end of what is buffered is not the end of the media.
    return readerAtEnd_ ? EndVerdict::EndedEarly : EndVerdict::NotYet;
  }
  ended_ = true;
  return EndVerdict::Ended;
}

bool MpvSeekState::endHeldEnd() {
  if (!heldAtEnd_ || ended_ || seek_) return false;
  ended_ = true;
  return true;
}
