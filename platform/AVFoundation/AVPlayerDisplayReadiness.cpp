/*
 * Mirrors a player's readyForDisplay into a target flag, lowering it at once and raising it from a
 * deferred main-queue job. The shared State outlives no owner: the observation and the jobs hold
 * it weakly, so the target must stay valid as long as the owner does.
 */
#include "platform/AVFoundation/AVPlayerDisplayReadiness.h"

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/core/Dispatch.h"

AVPlayerDisplayReadiness::AVPlayerDisplayReadiness(Observable<bool>& target)
    : state_(std::make_shared<State>(State{target, {}, {}})) {}

void AVPlayerDisplayReadiness::setPlayer(const std::shared_ptr<AVPlayer>& player) {
  assertMainQueue();
  if (player && state_->player.lock() == player) return;  // already shown
  state_->playerReady.invalidate();
  state_->player = player;
  if (state_->target.get()) state_->target.set(false);
  if (!player) return;
  std::weak_ptr<State> weakState = state_;
  state_->playerReady =
      player->readyForDisplay.observe(ObservingOptions::New, [weakState](const auto&) {
        if (auto state = weakState.lock()) playerReadinessChanged(state);
      });
  // The observation reports only later changes, so a player that is ready already has to be picked
  // up by hand.
  playerReadinessChanged(state_);
}

void AVPlayerDisplayReadiness::playerReadinessChanged(const std::shared_ptr<State>& state) {
  auto player = state->player.lock();
  if (!player || !player->readyForDisplay.get()) {
    if (state->target.get()) state->target.set(false);
    return;
  }
  std::weak_ptr<State> weakState = state;
  std::weak_ptr<AVPlayer> weakPlayer = player;
  DispatchQueue::main().async([weakState, weakPlayer] {
    auto state = weakState.lock();
    auto player = weakPlayer.lock();
    // By now the player may have been swapped or gone unready again, so both are rechecked; the
    // target test keeps several queued jobs from assigning true twice.
    if (!state || !player || state->player.lock() != player) return;
    if (player->readyForDisplay.get() && !state->target.get()) state->target.set(true);
  });
}
