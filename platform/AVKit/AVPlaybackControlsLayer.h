#pragma once

#include <memory>

#include "platform/UIKit/CALayer.h"

class AVPlayerViewController;

// Draws a player view controller's playback controls (AVPlaybackControls) over its picture:
// the transport bar along the bottom and, when open, the track panel above it. It covers the
// controller's view and draws nothing while the controls are hidden. Sizes are those of a
// 1920x1080 screen, scaled with the smaller of the two ratios of the layer's size to it, so
// the bar keeps its proportions at any size. Main queue only.
class AVPlaybackControlsLayer : public CALayer {
 public:
  explicit AVPlaybackControlsLayer(std::weak_ptr<AVPlayerViewController> controller)
      : controller_(std::move(controller)) {}

  // What the controls show changed: draw again.
  void controlsChanged();

  // The share of the height of `bounds`, from the bottom, that the bar covers.
  static double barShare(const CGRect& bounds);

  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override;
  bool isOpaque() const override { return false; }

 private:
  std::weak_ptr<AVPlayerViewController> controller_;
};
