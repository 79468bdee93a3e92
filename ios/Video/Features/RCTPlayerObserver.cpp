/*
 * Keeps a player view's subscriptions in step with the player, item, layer and controller it is
 * given. Setters follow one path: remove what hangs on the old object, store the new one, then
 * install on it if it is not null. Property changes go through forwardChanges to the handler,
 * while output and controller events arrive as delegate callbacks that lock the handler
 * themselves. Item notifications are separate: no setter registers them, so
 * attachPlayerEventListeners has to be called once the player has its current item, and again when
 * that item changes. The state has no lock and relies on everything running on the main queue.
 */
#include "ios/Video/Features/RCTPlayerObserver.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/AVKit/AVPlayerViewController.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

namespace {

// The time observer ticks in nanoseconds.
constexpr CMTimeScale kTimeObserverTimescale = 1000000000;

// The division is in floating point, so fractions of a millisecond survive until the conversion to
// ticks. The default 250 becomes 0.25 seconds, which is 250000000 ticks at this timescale.
CMTime intervalFromMilliseconds(double milliseconds) {
  return CMTimeMakeWithSeconds(milliseconds / 1000, kTimeObserverTimescale);
}

// An interval the player can tick at: finite, above 0, and at least one tick long.
bool isUsableInterval(double milliseconds) {
  // NaN has to be caught by the finite check, because NaN <= 0 is false and would pass the second
  // test.
  if (!std::isfinite(milliseconds) || milliseconds <= 0) return false;
  const CMTime interval = intervalFromMilliseconds(milliseconds);
  // A positive number can still be too short for the timescale: 0.0000001 milliseconds is a tenth
  // of a tick and ends up with a value of 0. The numeric check turns away results that are not
  // ordinary times, such as infinity or an invalid time.
  return CMTIME_IS_NUMERIC(interval) && interval.value > 0;
}

// Observes `property` of `object` and passes each change to `method` of the handler, with
// the object. Both are held weakly: the call is skipped when either is gone.
template <class Object, class T, class Method>
ObservationHandle forwardChanges(const std::weak_ptr<RCTPlayerObserverHandler>& handler,
                                 const std::shared_ptr<Object>& object, Observable<T>& property,
                                 ObservingOptions options, Method method) {
  // The observation belongs to a property of the object itself, so a strong capture here would let
  // the object keep itself alive through its own callback.
  std::weak_ptr<Object> weakObject = object;
  return property.observe(options, [handler, weakObject, method](const ObservedChange<T>& change) {
    // Both locks are held until the method returns, so neither the handler nor the object can be
    // destroyed in the middle of the call. Method is a free template parameter because
    // handleReadyForDisplay takes a variant, into which the layer or controller pointer converts
    // at the call.
    auto strongHandler = handler.lock();
    auto strongObject = weakObject.lock();
    if (strongHandler && strongObject) (strongHandler.get()->*method)(strongObject, change);
  });
}

// The item notifications the handler hears, in registration order.
struct ItemNotification {
  // Bound by reference, so the named string has to live as long as the table.
  const std::string& name;
  void (RCTPlayerObserverNotificationHandler::*method)(const Notification*);
};

// attachPlayerEventListeners walks this table both to remove and to add, so a notification added
// here is covered by both steps. Its handler method must take a const Notification pointer.
const ItemNotification kItemNotifications[] = {
    {AVPlayerItemDidPlayToEndTimeNotification,
     &RCTPlayerObserverNotificationHandler::handlePlayerItemDidReachEnd},
    {AVPlayerItemPlaybackStalledNotification,
     &RCTPlayerObserverNotificationHandler::handlePlaybackStalled},
    {AVPlayerItemFailedToPlayToEndTimeNotification,
     &RCTPlayerObserverNotificationHandler::handleDidFailToFinishPlaying},
    {AVPlayerItemNewAccessLogEntryNotification,
     &RCTPlayerObserverNotificationHandler::handleAVPlayerAccess},
};

}  // namespace

RCTPlayerObserver::~RCTPlayerObserver() {
  // The player is shared and may outlive this object, so the periodic callback has to be taken off
  // it here. The token is only meaningful to the player that issued it, which is why both must be
  // present.
  if (_timeObserver && _player) _player->removeTimeObserver(_timeObserver);
  // The view destroys its observer from its own destructor, when its weak reference has
  // already expired; its registrations must end all the same.
  removeHandlerRegistrations();
}

void RCTPlayerObserver::setHandlers(const std::shared_ptr<RCTPlayerObserverHandler>& handler) {
  assertMainQueue();
  _handlers = handler;
  // The cast to const void* yields the address of the complete object, which can differ from
  // handler.get() when the handler's class has several bases. It is kept as a plain address and
  // not dereferenced here, so it can still serve as a key after the weak reference has expired.
  // Setting a handler installs nothing by itself: objects assigned before it have no observations
  // until they are assigned again or the add methods are called.
  _handlerKey = handler ? dynamic_cast<const void*>(handler.get()) : nullptr;
}

// --- Assignable objects ---

void RCTPlayerObserver::setPlayer(std::shared_ptr<AVPlayer> player) {
  assertMainQueue();
  // Both removals must come before _player is overwritten: removePlayerTimeObserver hands the
  // token back to whatever _player holds, and that has to be the player that issued it. Assigning
  // the same player again simply renews its observations.
  removePlayerObservers();
  removePlayerTimeObserver();
  _player = std::move(player);
  if (_player) {
    addPlayerObservers();
    addPlayerTimeObserver();
  }
}

// Only the property observations of the replaced item end here. The outputs added to it stay
// attached, and setUpPlayerItem clears them if the same item is assigned again.
void RCTPlayerObserver::setPlayerItem(std::shared_ptr<AVPlayerItem> playerItem) {
  assertMainQueue();
  removePlayerItemObservers();
  _playerItem = std::move(playerItem);
  if (_playerItem) setUpPlayerItem();
}

void RCTPlayerObserver::setPlayerViewController(
    std::shared_ptr<AVPlayerViewController> playerViewController) {
  assertMainQueue();
  // Has to run while _playerViewController still holds the old controller, since it also clears
  // that controller's delegate. Otherwise the old controller would go on reporting picture in
  // picture and control choices to this observer.
  removePlayerViewControllerObservers();
  _playerViewController = std::move(playerViewController);
  if (_playerViewController) addPlayerViewControllerObservers();
}

void RCTPlayerObserver::setPlayerLayer(std::shared_ptr<AVPlayerLayer> playerLayer) {
  assertMainQueue();
  removePlayerLayerObserver();
  _playerLayer = std::move(playerLayer);
  if (_playerLayer) addPlayerLayerObserver();
}

// --- Player ---

void RCTPlayerObserver::addPlayerObservers() {
  assertMainQueue();
  // Without a handler there is nobody to report to, so nothing is installed. The same guard opens
  // the other add methods for observations.
  if (!_player || _handlers.expired()) return;
  using H = RCTPlayerObserverHandler;
  // Only the old value is requested for rate, volume and timeControlStatus. The handler also
  // receives the player and can read the present value from it.
  _playerRateChangeObserver = forwardChanges(_handlers, _player, _player->rate,
                                             ObservingOptions::Old, &H::handlePlaybackRateChange);
  _playerVolumeChangeObserver = forwardChanges(_handlers, _player, _player->volume,
                                               ObservingOptions::Old, &H::handleVolumeChange);
  _playerTimeControlStatusChangeObserver =
      forwardChanges(_handlers, _player, _player->timeControlStatus, ObservingOptions::Old,
                     &H::handleTimeControlStatusChange);
  _playerExternalPlaybackActiveObserver =
      forwardChanges(_handlers, _player, _player->externalPlaybackActive, ObservingOptions::None,
                     &H::handleExternalPlaybackActiveChange);
}

void RCTPlayerObserver::removePlayerObservers() {
  assertMainQueue();
  _playerRateChangeObserver.invalidate();
  _playerExternalPlaybackActiveObserver.invalidate();
  _playerVolumeChangeObserver.invalidate();
  _playerTimeControlStatusChangeObserver.invalidate();
}

// --- Item ---

void RCTPlayerObserver::addPlayerItemObservers() {
  assertMainQueue();
  // An expired handler skips only the property observations; setUpPlayerItem still goes on to
  // attach the outputs, whose callbacks check the handler on their own.
  if (!_playerItem || _handlers.expired()) return;
  using H = RCTPlayerObserverHandler;
  const auto newAndOld = ObservingOptions::New | ObservingOptions::Old;
  _playerItemStatusObserver = forwardChanges(_handlers, _playerItem, _playerItem->status, newAndOld,
                                             &H::handlePlayerItemStatusChange);
  _playerPlaybackBufferEmptyObserver =
      forwardChanges(_handlers, _playerItem, _playerItem->playbackBufferEmpty, newAndOld,
                     &H::handlePlaybackBufferKeyEmpty);
  _playerPlaybackLikelyToKeepUpObserver =
      forwardChanges(_handlers, _playerItem, _playerItem->playbackLikelyToKeepUp, newAndOld,
                     &H::handlePlaybackLikelyToKeepUp);
  _playerTracksObserver = forwardChanges(_handlers, _playerItem, _playerItem->tracks, newAndOld,
                                         &H::handleTracksChange);
}

void RCTPlayerObserver::removePlayerItemObservers() {
  assertMainQueue();
  _playerItemStatusObserver.invalidate();
  _playerPlaybackBufferEmptyObserver.invalidate();
  _playerPlaybackLikelyToKeepUpObserver.invalidate();
  _playerTracksObserver.invalidate();
}

// Expects _playerItem to be set; setPlayerItem checks this before calling.
void RCTPlayerObserver::setUpPlayerItem() {
  addPlayerItemObservers();

  // Outputs this observer attached to the same item earlier would deliver every cue and
  // metadata group a second time: they go before the new pair is added.
  const void* asMetadataDelegate = static_cast<AVPlayerItemMetadataOutputPushDelegate*>(this);
  // The two delegate interfaces are separate bases of this class and so sit at different
  // addresses. Each output must be compared with the address of its own base, or an output of ours
  // would not be recognised.
  const void* asLegibleDelegate = static_cast<AVPlayerItemLegibleOutputPushDelegate*>(this);
  // Taken as a copy, so that removeOutput below cannot change the list while it is being walked.
  const auto existing = _playerItem->outputs();
  for (const auto& output : existing) {
    // The casts give null for an output of another kind, and outputs with another delegate fail
    // the comparison, so what others attached to the item is left in place.
    auto metadata = std::dynamic_pointer_cast<AVPlayerItemMetadataOutput>(output);
    auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(output);
    if ((metadata && metadata->delegate().get() == asMetadataDelegate) ||
        (legible && legible->delegate().get() == asLegibleDelegate)) {
      _playerItem->removeOutput(output);
    }
  }

  auto metadataOutput = AVPlayerItemMetadataOutput::make();
  auto legibleOutput = AVPlayerItemLegibleOutput::make();
  _playerItem->addOutput(metadataOutput);
  _playerItem->addOutput(legibleOutput);
  // Locking yields an owning pointer that converts to each delegate base. If the observer is not
  // owned by a shared_ptr, the lock is empty and the outputs get no delegate. The main queue is
  // passed because the callbacks assert that they run there.
  const auto self = weak_from_this();
  metadataOutput->setDelegate(std::weak_ptr<AVPlayerItemMetadataOutputPushDelegate>(self.lock()),
                              &DispatchQueue::main());
  legibleOutput->setDelegate(std::weak_ptr<AVPlayerItemLegibleOutputPushDelegate>(self.lock()),
                             &DispatchQueue::main());
  // The text still reaches the view through the output when the player does not draw it.
  legibleOutput->setSuppressesPlayerRendering(_subtitleStyle.has_value() &&
                                              _subtitleStyle->opacity == 0);
}

// --- Controller and layer ---

void RCTPlayerObserver::addPlayerViewControllerObservers() {
  assertMainQueue();
  if (!_playerViewController || _handlers.expired()) return;
  _playerViewControllerReadyForDisplayObserver =
      forwardChanges(_handlers, _playerViewController, _playerViewController->readyForDisplay,
                     ObservingOptions::New, &RCTPlayerObserverHandler::handleReadyForDisplay);
  // A controller may have no overlay view. The frame is observed through observeFrame rather than
  // an Observable property, so the weak capture and double lock of forwardChanges are written out
  // by hand.
  if (const auto& overlay = _playerViewController->contentOverlayView()) {
    std::weak_ptr<RCTPlayerObserverHandler> handler = _handlers;
    std::weak_ptr<UIView> weakOverlay = overlay;
    _playerViewControllerOverlayFrameObserver = overlay->observeFrame(
        ObservingOptions::New | ObservingOptions::Old,
        [handler, weakOverlay](const ObservedChange<CGRect>& change) {
          auto strongHandler = handler.lock();
          auto strongOverlay = weakOverlay.lock();
          if (strongHandler && strongOverlay) {
            strongHandler->handleViewControllerOverlayViewFrameChange(strongOverlay, change);
          }
        });
  } else {
    // Replaces any handle left from a controller that did have an overlay.
    _playerViewControllerOverlayFrameObserver = ObservationHandle();
  }
  _playerViewController->setDelegate(
      std::weak_ptr<AVPlayerViewControllerDelegate>(weak_from_this().lock()));
}

void RCTPlayerObserver::removePlayerViewControllerObservers() {
  assertMainQueue();
  _playerViewControllerReadyForDisplayObserver.invalidate();
  _playerViewControllerOverlayFrameObserver.invalidate();
  // Reached with no controller on the first assignment, when there is no delegate to clear.
  if (_playerViewController) _playerViewController->setDelegate({});
}

void RCTPlayerObserver::addPlayerLayerObserver() {
  assertMainQueue();
  if (!_playerLayer || _handlers.expired()) return;
  _playerLayerReadyForDisplayObserver =
      forwardChanges(_handlers, _playerLayer, _playerLayer->readyForDisplay, ObservingOptions::New,
                     &RCTPlayerObserverHandler::handleReadyForDisplay);
}

void RCTPlayerObserver::removePlayerLayerObserver() {
  assertMainQueue();
  _playerLayerReadyForDisplayObserver.invalidate();
}

// --- Periodic time observer ---

void RCTPlayerObserver::addPlayerTimeObserver() {
  assertMainQueue();
  // This check comes before the removal, so with the handler gone a running observer is left as it
  // is; its callback then does nothing.
  if (_handlers.expired()) return;
  // Keeps at most one time observer running. Overwriting the token without this would lose the
  // only means of removing the earlier observer, and progress would be reported twice per period.
  removePlayerTimeObserver();
  if (!_player) {
    _timeObserver = nullptr;
    return;
  }
  std::weak_ptr<RCTPlayerObserverHandler> handler = _handlers;
  // With the default interval the handler is called about four times per second of normal
  // playback. The callback captures the handler directly instead of this observer, so it does not
  // depend on the observer's lifetime.
  _timeObserver = _player->addPeriodicTimeObserverForInterval(
      intervalFromMilliseconds(_progressUpdateInterval), nullptr, [handler](CMTime time) {
        if (auto strongHandler = handler.lock()) strongHandler->handleTimeUpdate(time);
      });
}

void RCTPlayerObserver::removePlayerTimeObserver() {
  assertMainQueue();
  // Makes repeated calls harmless, which matters because setPlayer removes the observer and
  // addPlayerTimeObserver then does so again.
  if (!_timeObserver) return;
  // Without a player the handle is only forgotten.
  if (_player) _player->removeTimeObserver(_timeObserver);
  _timeObserver = nullptr;
}

void RCTPlayerObserver::addTimeObserverIfNotSet() {
  assertMainQueue();
  // Leaves a running observer untouched, so its ticking is not restarted. Without a player the
  // token stays null and a later call tries again.
  if (!_timeObserver) addPlayerTimeObserver();
}

void RCTPlayerObserver::replaceTimeObserverIfSet(std::optional<double> newUpdateInterval) {
  assertMainQueue();
  // A period that is not a positive duration would make a time observer that never ticks
  // or ticks without pause: the request is dropped and the running observer kept as it is.
  if (newUpdateInterval && !isUsableInterval(*newUpdateInterval)) return;
  // Stored even when no time observer runs. Passing 500 then only changes the interval, and the
  // next observer installed, for example by setPlayer, ticks every 500 milliseconds. With no
  // argument a running observer is replaced by one with the unchanged interval.
  if (newUpdateInterval) _progressUpdateInterval = *newUpdateInterval;
  if (_timeObserver) addPlayerTimeObserver();
}

// --- Notifications ---

void RCTPlayerObserver::attachPlayerEventListeners() {
  assertMainQueue();
  if (_handlers.expired()) return;
  auto& center = NotificationCenter::defaultCenter();
  // Every registration is filtered on the current item: with no filter the view would hear
  // the end, stalls and failures of every other view's item as its own.
  const std::shared_ptr<AVPlayerItem> item = _player ? _player->currentItem.get() : nullptr;
  // The removal goes by name and key for any item, so running this again does not pile up
  // registrations. It also drops registrations the view made itself under its own identity for
  // these names.
  for (const auto& notification : kItemNotifications) {
    // The registrations made for earlier items go too: the view hears its current item only.
    center.removeObserver(_handlerKey, notification.name, nullptr);
    // Skips only the adding step. The loop still goes through the remaining names, so all of them
    // are cleared when there is no current item.
    if (!item) continue;
    std::weak_ptr<RCTPlayerObserverHandler> handler = _handlers;
    const auto method = notification.method;
    // The key identifies the registration for later removal, while the call itself goes through
    // the weak handler. The handler gets a pointer to the posted notification, which it should not
    // keep beyond the call.
    center.addObserver(_handlerKey, notification.name, item,
                       [handler, method](const Notification& posted) {
                         if (auto strongHandler = handler.lock()) {
                           (strongHandler.get()->*method)(&posted);
                         }
                       });
  }
}

// The layer, the controller, the handler, the interval and the subtitle style are kept, so a new
// player and item can be assigned afterwards without setting those again.
void RCTPlayerObserver::clearPlayer() {
  assertMainQueue();
  setPlayer(nullptr);
  setPlayerItem(nullptr);
  removeHandlerRegistrations();
}

void RCTPlayerObserver::removeHandlerRegistrations() {
  // Removes by key alone and so ends registrations under every name, unlike
  // attachPlayerEventListeners, which touches only the names in its table. The key is null until a
  // handler is set, and then there is nothing to remove.
  if (_handlerKey != nullptr) NotificationCenter::defaultCenter().removeObserver(_handlerKey);
}

// --- Platform callbacks ---

void RCTPlayerObserver::metadataOutput(
    const std::shared_ptr<AVPlayerItemMetadataOutput>& /*output*/,
    const std::vector<std::shared_ptr<AVTimedMetadataGroup>>& groups,
    const std::shared_ptr<AVPlayerItemTrack>& /*track*/) {
  assertMainQueue();
  // Locked once for the whole batch, so the handler stays alive until the last group is delivered.
  // Two groups give two calls in order; a null group is skipped.
  auto handler = _handlers.lock();
  if (!handler) return;
  for (const auto& group : groups) {
    if (group) handler->handleTimeMetadataChange(group->items());
  }
}

void RCTPlayerObserver::legibleOutput(
    const std::shared_ptr<AVPlayerItemLegibleOutput>& /*output*/,
    const std::vector<std::shared_ptr<NSAttributedString>>& strings,
    const std::vector<std::shared_ptr<void>>& /*nativeSampleBuffers*/, CMTime /*itemTime*/) {
  assertMainQueue();
  // An empty list is passed on too, because that is how the handler learns that a cue has ended.
  if (auto handler = _handlers.lock()) handler->handleLegibleOutput(strings);
}

void RCTPlayerObserver::playerViewControllerDidStartPictureInPicture(
    const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/) {
  assertMainQueue();
  if (auto handler = _handlers.lock()) handler->handlePictureInPictureEnter();
}

void RCTPlayerObserver::playerViewControllerDidStopPictureInPicture(
    const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/) {
  assertMainQueue();
  if (auto handler = _handlers.lock()) handler->handlePictureInPictureExit();
}

void RCTPlayerObserver::playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
    const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/,
    std::function<void(bool)> completionHandler) {
  assertMainQueue();
  auto handler = _handlers.lock();
  if (!handler) return;
  handler->handleRestoreUserInterfaceForPictureInPictureStop();
  // Stored after the handler has been told, so during that call the accessor still returns the
  // previous completion. A later request overwrites this one, and with the handler gone nothing is
  // stored.
  _restoreUserInterfaceForPIPStopCompletionHandler = std::move(completionHandler);
}

void RCTPlayerObserver::playerViewControllerDidChoosePlayState(
    const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/, bool paused) {
  assertMainQueue();
  if (auto handler = _handlers.lock()) handler->handleControlsPlayStateChoice(paused);
}

void RCTPlayerObserver::playerViewControllerDidChooseMediaOption(
    const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/,
    const AVMediaCharacteristic& characteristic,
    const std::shared_ptr<AVMediaSelectionOption>& option) {
  assertMainQueue();
  // The option may be null and is forwarded unchanged, since null is itself a choice the handler
  // has to act on.
  if (auto handler = _handlers.lock()) handler->handleControlsMediaOptionChoice(characteristic, option);
}
