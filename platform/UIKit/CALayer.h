#pragma once

#include <cstdint>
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
// (CARenderer); every change of the tree, a frame, the visibility, the background, the
// border, the opacity or the order asks the render server for a new rendering and counts
// as a change of the layer (changeCount), so that a rendering redraws only the places that
// changed.
//
// Order: sublayers are drawn in order of their zPosition, those with the same zPosition in
// the order of the list (a later one above an earlier one). Opacity applies to the layer with
// its sublayers, as one picture; masksToBounds clips the sublayers to the layer's bounds.
class CALayer : public std::enable_shared_from_this<CALayer> {
 public:
  CALayer();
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

  // From 0 (not drawn) to 1; values outside are clamped, a value that is not a number is 1.
  float opacity() const { return opacity_; }
  void setOpacity(float opacity);
  // The border is drawn inside the bounds, above the layer's own content and below its
  // sublayers. A width that is not positive (or not a number) draws none.
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat width);
  // Absent: black, as on the device.
  std::optional<UIColor> borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<UIColor> color);
  // Rounds the corners of the background and the border (not of the sublayers' pictures).
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);
  // Among the sublayers of one layer, a higher zPosition is drawn above a lower one.
  CGFloat zPosition() const { return zPosition_; }
  void setZPosition(CGFloat position);
  // The sublayers in the order they are drawn, lowest first (zPosition, then list order).
  std::vector<std::shared_ptr<CALayer>> sublayersInDrawingOrder() const;

  // Counts the changes of what this layer itself shows (not its sublayers): a renderer that
  // saw the same count at the same place need not draw the layer again.
  std::uint64_t changeCount() const { return changeCount_; }
  // A number no other layer of the process has, for a renderer to know the layer by.
  std::uint64_t serial() const { return serial_; }
  // Whether what the layer shows may change without the layer knowing (a player's pictures):
  // a renderer draws it again at every rendering.
  virtual bool hasLiveContent() const { return false; }

  // Draws the layer's own content (not its sublayers) into `rect`, the layer's bounds in the
  // context's pixels: the background colour (with its alpha, the corner radius), then what
  // drawContents draws, then the border. Drawing is clipped to the context.
  virtual void drawInContext(const CGBitmapContext& context, const CGRect& rect) const;
  // Whether drawInContext covers every pixel of its rect, so that nothing below it shows.
  virtual bool isOpaque() const;

 protected:
  // What the layer shows above its background and below its border: nothing in the base.
  virtual void drawContents(const CGBitmapContext& /*context*/, const CGRect& /*rect*/) const {}
  // What the layer shows changed: counts it and asks for a rendering. A subclass whose
  // drawing changes calls it (asking the render server alone would leave the old picture
  // where the renderer draws only what changed).
  void contentsChanged();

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
  float opacity_ = 1;
  CGFloat borderWidth_ = 0;
  std::optional<UIColor> borderColor_;
  CGFloat cornerRadius_ = 0;
  bool masksToBounds_ = false;
  CGFloat zPosition_ = 0;
  std::uint64_t changeCount_ = 0;
  std::uint64_t serial_;
};
