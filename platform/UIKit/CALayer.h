#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/UIKit/UIColor.h"

// A layer of the layer tree. Layers are made with std::make_shared; a layer holds its
// sublayers strongly and its superlayer weakly. `bounds` has the origin (0, 0) and the
// size of `frame`. A change of size marks the layer as needing display when
// needsDisplayOnBoundsChange is set. Used on the main queue only.
//
// What a layer shows is drawn by drawInContext when the application's screen is rendered
// (CARenderer); every change of the tree, a frame, the visibility or the background asks the
// render server for a new rendering.
class CALayer : public std::enable_shared_from_this<CALayer> {
 public:
  CALayer() = default;
  virtual ~CALayer();
  CALayer(const CALayer&) = delete;
  CALayer& operator=(const CALayer&) = delete;

  CGRect frame() const { return frame_; }
  // Animated with the duration of the Core Animation transaction in force (CATransaction).
  virtual void setFrame(const CGRect& frame);
  // The animation duration the last frame change was made with; absent before any change.
  std::optional<double> lastFrameAnimationDuration() const { return lastFrameAnimationDuration_; }
  CGRect bounds() const { return CGRect{CGPoint{}, frame_.size}; }
  // Keeps the layer's centre and changes its size.
  void setBounds(const CGRect& bounds);

  std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }

  // Appends `layer` on top of the others, first taking it from its current superlayer
  // (without calling its removeFromSuperlayer).
  // Adding a layer to itself or to one of its own sublayers is ignored (it would make a
  // cycle that keeps the tree alive forever).
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  // Inserts `layer` just below `sibling`; appends it when `sibling` is not a sublayer.
  void insertSublayerBelow(const std::shared_ptr<CALayer>& layer,
                           const std::shared_ptr<CALayer>& sibling);
  virtual void removeFromSuperlayer();

  bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
  void setNeedsDisplayOnBoundsChange(bool flag) { needsDisplayOnBoundsChange_ = flag; }
  bool needsDisplay() const { return needsDisplay_; }
  void setNeedsDisplay() { needsDisplay_ = true; }
  // Draws the layer if it needs display (here: clears the mark).
  void displayIfNeeded() { needsDisplay_ = false; }

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);

  std::optional<UIColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<UIColor> color);

  // Draws the layer's own content (not its sublayers) into `rect`, the layer's bounds in the
  // context's pixels. The base fills its background colour, if it has one with some opacity.
  virtual void drawInContext(const CGBitmapContext& context, const CGRect& rect) const;
  // Whether drawInContext covers every pixel of its rect, so that nothing below it shows.
  virtual bool isOpaque() const;

 private:
  bool isAncestorOrSelf(const CALayer* layer) const;
  void detachFromSuperlayer();

  CGRect frame_;
  std::optional<double> lastFrameAnimationDuration_;
  std::weak_ptr<CALayer> superlayer_;
  std::vector<std::shared_ptr<CALayer>> sublayers_;
  bool needsDisplayOnBoundsChange_ = false;
  bool needsDisplay_ = false;
  bool hidden_ = false;
  std::optional<UIColor> backgroundColor_;
};
