#pragma once

#include <memory>

#include "platform/core/Observable.h"

class AVPlayer;

// Keeps the readyForDisplay of something that shows a player (a player layer, a player
// view controller) in step with that player. Main queue only.
//
// It is true while a player is shown and that player's current item has a first frame
// ready to display (the player's own readyForDisplay, which the engine assigns). Going
// false is immediate: when the player reports it, when the player is replaced or removed.
// Going true waits one main-queue job, the time it takes to draw the frame, and only
// happens if the same player is still shown and still ready then; a new layer or
// controller for a player that is already displaying therefore turns ready just after it
// is made, as on the device. `target` is assigned only when its value changes.
class AVPlayerDisplayReadiness {
 public:
  explicit AVPlayerDisplayReadiness(Observable<bool>& target);
  AVPlayerDisplayReadiness(const AVPlayerDisplayReadiness&) = delete;
  AVPlayerDisplayReadiness& operator=(const AVPlayerDisplayReadiness&) = delete;

  void setPlayer(const std::shared_ptr<AVPlayer>& player);

 private:
  struct State {
    Observable<bool>& target;
    std::weak_ptr<AVPlayer> player;
    ObservationHandle playerReady;
  };
  static void playerReadinessChanged(const std::shared_ptr<State>& state);

  // Shared with the deferred jobs, which hold it weakly: they do nothing once the owner
  // is gone.
  std::shared_ptr<State> state_;
};
