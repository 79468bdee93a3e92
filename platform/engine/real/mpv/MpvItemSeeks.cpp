#include "platform/engine/real/mpv/MpvItemSeeks.h"

#include <algorithm>
#include <utility>

#include "platform/core/Dispatch.h"
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/mpv/MpvLoadedRanges.h"

MpvItemSeeks::MpvItemSeeks(Delegate& delegate, std::weak_ptr<AVPlayerItem> item, MpvCoreLink& core,
                           const MpvItemLoad& load, const MpvItemTimeline& timeline,
                           MpvNetworkFailureRule& networkFailures)
    : delegate_(delegate),
      item_(std::move(item)),
      core_(core),
      load_(load),
      timeline_(timeline),
      networkFailures_(networkFailures) {}

void MpvItemSeeks::issue() {
  if (timeline_.live() && core_->getString("seekable") == "no") {
    // mpv cannot seek in a live stream until its cache covers a range (it would take the
    // command and do nothing): playback stays where it is, and the seek ends there.
    if (auto position = core_->getDouble("time-pos")) lastPosition_ = std::max(*position, 0.0);
    complete(true);
    return;
  }
  const auto command = state_.issue(endBound(), delegate_.backward());
  if (command.toEnd) lastPosition_ = command.target;
  const int status =
      core_->commandAsync(command.id, {"seek", MpvCoreLink::secondsText(command.target),
                                       command.exact ? "absolute+exact" : "absolute+keyframes"});
  if (status < 0) {
    complete(false);
    return;
  }
  // mpv pauses itself at the end of the file; leaving the end plays on at the player's rate.
  delegate_.applyRate();
}

bool MpvItemSeeks::reissue() {
  if (!state_.pending()) return false;
  // The seek under way lands in the new renditions once sent again.
  if (!state_.issued()) return true;
  state_.renew(false);
  issue();
  return true;
}

void MpvItemSeeks::complete(bool finished) {
  auto completed = state_.complete();
  DispatchQueue::main().async(
      [done = std::move(completed.completion), finished] { done(finished); });
  if (completed.toEnd && state_.heldAtEnd()) {
    if (delegate_.rate() > 0) reportHeldEndLater();
    return;
  }
  if (finished) reportEndIfReached();
}

void MpvItemSeeks::leave() {
  if (!state_.pending()) return;
  DispatchQueue::main().async(
      [completion = std::move(state_.complete().completion)] { completion(false); });
}

void MpvItemSeeks::replied(std::uint64_t id, int error) {
  if (id == kRenditionsRefreshed) {
    if (error < 0) refreshingAt_.reset();
    return;
  }
  if (!state_.awaitsReply(id)) return;
  if (error < 0) {
    complete(false);
  } else {
    state_.acknowledged();
  }
}

void MpvItemSeeks::restarted() {
  refreshingAt_.reset();
  if (!state_.landed()) return;
  if (state_.landedWithinTolerance([this] { return core_->getDouble("time-pos"); })) {
    complete(true);
  } else {
    // mpv's keyframe seek lands on the keyframe before the target however far back it
    // lies; outside the tolerance the seek goes on to the exact target.
    state_.renew(true);
    issue();
  }
}

double MpvItemSeeks::position(const std::function<std::optional<double>()>& mpv) const {
  if (state_.pending()) return state_.target();
  if (state_.ended() || state_.heldAtEnd()) {
    if (const double end = endBound(); end > 0) return lastPosition_ = end;
  }
  if (refreshingAt_) return *refreshingAt_;
  if (auto position = mpv()) lastPosition_ = *position;
  return lastPosition_;
}

void MpvItemSeeks::refreshAt(double position) {
  refreshingAt_ = position;
  core_->commandAsync(kRenditionsRefreshed,
                      {"seek", MpvCoreLink::secondsText(std::max(position, 0.0)), "absolute+exact"});
}

void MpvItemSeeks::reportHeldEndLater() {
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().async([this, alive] {
    if (!alive.lock() || delegate_.rate() <= 0 || load_.failed() || !state_.endHeldEnd()) return;
    if (auto item = item_.lock()) item->reportPlayedToEndTime();
  });
}

void MpvItemSeeks::reportEndAfterQueuedText() {
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().async([this, alive] {
    if (alive.lock() && !state_.pending()) reportEndIfReached();
  });
}

void MpvItemSeeks::reportEndIfReached() {
  const double end = endBound();
  const bool backward = delegate_.backward();
  const auto verdict = state_.judgeEnd(
      load_.ready(), load_.failed(), backward, networkFailures_.holding(), end, [&] {
        return timeline_.positionAtEnd(core_->getDouble("time-pos"), end,
                                       MpvSeekState::kEarlyEndSlack, backward);
      });
  switch (verdict) {
    case MpvSeekState::EndVerdict::NotYet:
      break;
    case MpvSeekState::EndVerdict::NetworkFailure:
      delegate_.endFailed(networkFailures_.takeHeld());
      break;
    case MpvSeekState::EndVerdict::EndedEarly:
      delegate_.endFailed(FfmpegErrors::endedEarly());
      break;
    case MpvSeekState::EndVerdict::Ended:
      if (auto item = item_.lock()) {
        // Played to its end, the item has read its media up to there, whatever mpv's cache
        // told last (it tells a few times a second, and a fast item ends between two reports).
        if (auto loaded = MpvLoadedRanges::loadedTo(item->loadedTimeRanges.get(), end)) {
          item->loadedTimeRanges = *loaded;
        }
        item->reportPlayedToEndTime();
      }
      break;
  }
}
