/*
 * Keeps the two directions of the layer tree in step: a layer sits in its parent's list exactly
 * while its weak superlayer link names that parent. Both ways of adding a layer go through
 * insertSublayerBelow, which detaches it first, and removal shares the same detach step. Changes
 * to what is shown end in a request to the render server, which does the drawing later.
 */
#include "platform/UIKit/CALayer.h"

#include <algorithm>

#include "platform/UIKit/CARenderServer.h"
#include "platform/UIKit/CATransaction.h"

CALayer::~CALayer() {
  // Sublayers outliving this layer must not see a dangling superlayer.
  for (auto& layer : sublayers_) layer->superlayer_.reset();
}

void CALayer::setFrame(const CGRect& frame) {
  // Compared before frame_ is overwritten; a mere move does not mark the layer for display.
  const bool resized = frame.size != frame_.size;
  frame_ = frame;
  lastFrameAnimationDuration_ = CATransaction::animationDuration();
  if (resized && needsDisplayOnBoundsChange_) needsDisplay_ = true;
  CARenderServer::setNeedsRender();
}

void CALayer::setHidden(bool hidden) {
  hidden_ = hidden;
  CARenderServer::setNeedsRender();
}

void CALayer::setBackgroundColor(std::optional<UIColor> color) {
  backgroundColor_ = color;
  CARenderServer::setNeedsRender();
}

void CALayer::drawInContext(const CGBitmapContext& context, const CGRect& rect) const {
  if (!backgroundColor_ || backgroundColor_->alpha <= 0) return;
  const UIColor& c = *backgroundColor_;
  context.fill(rect, CGBitmapContext::pixel(c.red, c.green, c.blue));
}

// A partly transparent background does not count, so the renderer still draws what lies below.
bool CALayer::isOpaque() const {
  return backgroundColor_ && backgroundColor_->alpha >= 1;
}

// Only the size of `bounds` is used. A frame at (10, 20) of 100 x 50 has its centre at (60, 45); a
// new size of 40 x 10 puts the origin at (40, 40).
void CALayer::setBounds(const CGRect& bounds) {
  const double centerX = frame_.origin.x + frame_.size.width / 2;
  const double centerY = frame_.origin.y + frame_.size.height / 2;
  setFrame(CGRectMake(centerX - bounds.size.width / 2, centerY - bounds.size.height / 2,
                      bounds.size.width, bounds.size.height));
}

bool CALayer::isAncestorOrSelf(const CALayer* layer) const {
  for (const CALayer* current = this; current != nullptr;) {
    if (current == layer) return true;
    current = current->superlayer_.lock().get();  // ancestors are held by the tree
  }
  return false;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
  insertSublayerBelow(layer, nullptr);
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer,
                                  const std::shared_ptr<CALayer>& sibling) {
  if (!layer || layer == sibling || isAncestorOrSelf(layer.get())) return;
  // Without this reference, detaching could destroy the layer before it is inserted.
  auto keep = layer;  // the layer may be held only by its old superlayer
  keep->detachFromSuperlayer();
  keep->superlayer_ = weak_from_this();
  // Searched after the detach, since the layer may have been in this same list and erasing it
  // would invalidate the iterator. A null sibling matches nothing, which gives end() and so
  // appends.
  auto at = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  sublayers_.insert(at, std::move(keep));
  CARenderServer::setNeedsRender();
}

void CALayer::removeFromSuperlayer() {
  detachFromSuperlayer();
}

void CALayer::detachFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  CARenderServer::setNeedsRender();
  auto& list = parent->sublayers_;
  auto it =
      std::find_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; });
  if (it != list.end()) list.erase(it);  // may destroy this layer: nothing runs after it
}
