// Presentation: the bare video layer or the system controls, resize mode, layout, filter,
// subtitle style and now-playing publication. Main queue only.
//
//   setControls(false)                       setControls(true)
//   ┌──────────────────────┐  ◀──────────── ┌────────────────────────────────────┐
//   │ bare layer           │                │ controls                           │
//   │ _playerLayer in the  │  ────────────▶ │ _playerViewController, a child of  │
//   │ view's layer         │                │ the host controller, view embedded │
//   └──────────────────────┘                └────────────────────────────────────┘
// A fullscreen request in bare layer mode adds a controller outside the view hierarchy;
// its dismissal drops it again.
#include <utility>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/Features/RCTVideoLog.h"
#include "ios/Video/Features/RCTVideoUtils.h"
#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "ios/Video/SubtitleStyle.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/CoreImage/CIFilter.h"
#include "platform/UIKit/CATransaction.h"

namespace {
AVLayerVideoGravity gravityForResizeMode(const std::optional<std::string>& mode) {
  if (mode == "cover") return AVLayerVideoGravityResizeAspectFill;
  if (mode == "stretch") return AVLayerVideoGravityResize;
  return AVLayerVideoGravityResizeAspect;  // "contain", "none" and anything else
}

// The composition goes to the item whose asset it was built from, and only while that item
// is still the view's: a composition that arrives after the source changed would otherwise
// land on the next item, made from another asset.
Task<void> applyFilterComposition(std::weak_ptr<RCTVideo> weakView,
                                  std::shared_ptr<AVPlayerItem> item,
                                  std::shared_ptr<CIFilter> filter) {
  auto composition = co_await RCTVideoUtils::generateVideoComposition(item->asset(), filter);
  auto view = weakView.lock();
  if (!view || view->_playerItem != item) co_return;
  item->setVideoComposition(std::move(composition));
}
}  // namespace

void RCTVideo::setResizeMode(const std::optional<std::string>& mode) {
  assertMainQueue();
  const auto gravity = gravityForResizeMode(mode);
  if (_controls) {
    if (_playerViewController) _playerViewController->setVideoGravity(gravity);
  } else if (_playerLayer) {
    _playerLayer->setVideoGravity(gravity);
  }
  _resizeMode = mode;
}

void RCTVideo::setControls(bool controls) {
  assertMainQueue();
  if (controls == _controls && (_playerLayer || _playerViewController)) return;
  _controls = controls;
  // The fullscreen player keeps the controller it shows; the inline presentation takes the
  // new mode when it is dismissed.
  if (_playerViewController && _playerViewController->presentingViewController()) return;
  if (controls) {
    removePlayerLayer();
    usePlayerViewController();
    return;
  }
  removePlayerViewController();
  usePlayerLayer();
}

void RCTVideo::removePlayerViewController() {
  assertMainQueue();
  auto controller = std::exchange(_playerViewController, nullptr);
  if (!controller) return;
  // Stop observing first: detaching the player changes the controller's readiness, which is
  // no news for the script.
  if (_playerObserver) _playerObserver->setPlayerViewController(nullptr);
  if (auto view = controller->viewIfLoaded()) view->removeFromSuperview();
  controller->removeFromParentViewController();
  // A controller someone else still holds must not reach back into this view.
  controller->setRctDelegate({});
  controller->setPlayer(nullptr);
}

void RCTVideo::usePlayerLayer() {
  assertMainQueue();
  if (!_player) return;
  _playerLayer = AVPlayerLayer::playerLayerWithPlayer(_player);
  _playerLayer->setFrame(bounds());
  _playerLayer->setNeedsDisplayOnBoundsChange(true);
  setResizeMode(_resizeMode);
  if (_playerObserver) _playerObserver->setPlayerLayer(_playerLayer);
  // Below the layers of the element's subviews (what the script put over the picture).
  const auto& sublayers = layer()->sublayers();
  layer()->insertSublayerBelow(_playerLayer, sublayers.empty() ? nullptr : sublayers.front());
  layer()->setNeedsDisplayOnBoundsChange(true);
}

void RCTVideo::usePlayerViewController() {
  assertMainQueue();
  if (!_player || !_playerItem) return;
  if (!_playerViewController) _playerViewController = createPlayerViewController(_player);
  setResizeMode(_resizeMode);
  if (_controls) {
    if (auto host = hostViewController()) {
      host->addChildViewController(_playerViewController);
      addSubview(_playerViewController->view());
      _playerViewController->didMoveToParentViewController(host);
    } else {
      addSubview(_playerViewController->view());
    }
  }
  if (_playerObserver) _playerObserver->setPlayerViewController(_playerViewController);
}

std::shared_ptr<RCTVideoPlayerViewController> RCTVideo::createPlayerViewController(
    const std::shared_ptr<AVPlayer>& player) {
  auto controller = std::make_shared<RCTVideoPlayerViewController>();
  controller->setShowsPlaybackControls(_controls);
  controller->setRctDelegate(std::static_pointer_cast<RCTVideo>(shared_from_this()));
  controller->preferredOrientation = _fullscreenOrientation;
  controller->view()->setFrame(bounds());
  controller->setPlayer(player);
  controller->setAllowsPictureInPicturePlayback(_pictureInPictureEnabled);
  return controller;
}

void RCTVideo::removePlayerLayer() {
  assertMainQueue();
  if (_playerLayer) _playerLayer->removeFromSuperlayer();
  _playerLayer.reset();
  if (_playerObserver) _playerObserver->setPlayerLayer(nullptr);
}

void RCTVideo::layoutSubviews() {
  UIView::layoutSubviews();
  if (_controls && _playerViewController) {
    _playerViewController->view()->setFrame(bounds());
    if (const auto& overlay = _playerViewController->contentOverlayView()) {
      for (const auto& subview : overlay->subviews()) subview->setFrame(bounds());
    }
    return;
  }
  // Follow the view's size at once rather than with the implicit animation.
  CATransaction::begin();
  CATransaction::setAnimationDuration(0);
  if (_playerLayer) _playerLayer->setFrame(bounds());
  CATransaction::commit();
}

void RCTVideo::setFilterEnabled(bool filterEnabled) {
  _filterEnabled = filterEnabled;
}

void RCTVideo::setSubtitleStyle(const OptionalValue& style) {
  assertMainQueue();
  _subtitleStyle = style;
  if (_playerObserver) _playerObserver->setSubtitleStyle(SubtitleStyle(style));
}

void RCTVideo::setShowNotificationControls(bool showNotificationControls) {
  assertMainQueue();
  _showNotificationControls = showNotificationControls;
  if (!_player) return;
  if (showNotificationControls) {
    NowPlayingInfoCenterManager::shared()->registerPlayer(_player, weakVideo());
  } else {
    NowPlayingInfoCenterManager::shared()->removePlayer(_player);
  }
}

void RCTVideo::setFilter(const std::optional<std::string>& filterName) {
  assertMainQueue();
  // A name that names no filter is said once, when the script sets it, with the names that
  // do (a load applies the stored name again without a word).
  if (filterName && filterName != _filterName && !CIFilter::filterWithName(*filterName)) {
    std::string known;
    for (const auto& name : CIFilter::knownNames()) known += (known.empty() ? "" : ", ") + name;
    RCTVideoLogWarn("RCTVideo " + viewTagValue().dump() + ": filter: no filter is named \"" +
                    *filterName + "\" (the picture stays unfiltered); the known names are " +
                    known);
  }
  _filterName = filterName;
  if (!_filterEnabled) return;
  // Playlists are never filtered.
  if (_source && _source->uri && _source->uri->find("m3u8") != std::string::npos) return;
  if (!_playerItem || !_playerItem->asset()) return;
  // A name that names no filter leaves the item as it is: unfiltered.
  auto filter = filterName ? CIFilter::filterWithName(*filterName) : nullptr;
  if (!filter) return;
  applyFilterComposition(weakVideo(), _playerItem, std::move(filter));
}
