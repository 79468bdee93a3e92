/*
 * Keeps the layer tree and the values each layer is drawn from. Setters store a cleaned value and
 * then go through contentsChanged, which raises the layer's count and asks the render server for a
 * rendering; the renderer compares counts and serials to find what to redraw. Tree edits go
 * through detachFromSuperlayer first, so a layer sits in one list at a time and its weak
 * superlayer link agrees with that list.
 */
#include "platform/UIKit/CALayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/UIKit/CARenderServer.h"
#include "platform/UIKit/CATransaction.h"
#include "platform/UIKit/CGContextDrawing.h"

namespace {
std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}
}  // namespace

CALayer::CALayer() : serial_(nextSerial()) {}

CALayer::~CALayer() {
  // Sublayers outliving this layer must not see a dangling superlayer.
  for (auto& layer : sublayers_) layer->superlayer_.reset();
}

void CALayer::setFrame(const CGRect& frame) {
  const bool resized = frame.size != frame_.size;
  frame_ = frame;
  lastFrameAnimationDuration_ = CATransaction::animationDuration();
  if (resized && needsDisplayOnBoundsChange_) needsDisplay_ = true;
  contentsChanged();
}

void CALayer::contentsChanged() {
  ++changeCount_;
  CARenderServer::setNeedsRender();
}

void CALayer::setHidden(bool hidden) {
  hidden_ = hidden;
  contentsChanged();
}

void CALayer::setBackgroundColor(std::optional<UIColor> color) {
  backgroundColor_ = color;
  contentsChanged();
}

void CALayer::setOpacity(float opacity) {
  // NaN is tested first because clamp would let it through: its comparisons with both limits are
  // false.
  opacity_ = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
  contentsChanged();
}

void CALayer::setBorderWidth(CGFloat width) {
  borderWidth_ = width > 0 ? width : 0;  // NaN too
  contentsChanged();
}

void CALayer::setBorderColor(std::optional<UIColor> color) {
  borderColor_ = color;
  contentsChanged();
}

void CALayer::setCornerRadius(CGFloat radius) {
  cornerRadius_ = radius > 0 ? radius : 0;
  contentsChanged();
}

void CALayer::setMasksToBounds(bool masks) {
  masksToBounds_ = masks;
  contentsChanged();
}

void CALayer::setZPosition(CGFloat position) {
  // A NaN here would break the ordering that the sort in sublayersInDrawingOrder depends on.
  zPosition_ = std::isfinite(position) ? position : 0;
  contentsChanged();
}

std::vector<std::shared_ptr<CALayer>> CALayer::sublayersInDrawingOrder() const {
  auto ordered = sublayers_;
  // Sorts a copy, so sublayers_ keeps its insertion order. Stability keeps equal positions in list
  // order: z values 1, 0, 1 draw as second, first, third.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->zPosition_ < b->zPosition_; });
  return ordered;
}

void CALayer::drawInContext(const CGBitmapContext& context, const CGRect& rect) const {
  if (backgroundColor_ && backgroundColor_->alpha > 0) {
    const UIColor& c = *backgroundColor_;
    // Plain fill ignores alpha and corners, so it serves just the case that isOpaque also accepts.
    if (c.alpha >= 1 && cornerRadius_ <= 0) {
      context.fill(rect, CGBitmapContext::pixel(c.red, c.green, c.blue));
    } else {
      CGContextDrawing::fillRect(context, rect, c, cornerRadius_);
    }
  }
  drawContents(context, rect);
  if (borderWidth_ > 0) {
    CGContextDrawing::strokeInside(context, rect, borderColor_.value_or(UIColor::blackColor()),
                                   borderWidth_, cornerRadius_);
  }
}

bool CALayer::isOpaque() const {
  return backgroundColor_ && backgroundColor_->alpha >= 1 && cornerRadius_ <= 0;
}

void CALayer::setBounds(const CGRect& bounds) {
  // The origin of bounds is ignored. A frame at (10, 10) sized 100 by 50 has its centre at (60,
  // 35); bounds of 60 by 30 give a frame at (30, 20).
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
  // A layer given as its own sibling is refused too: once detached it would not be found, and
  // would move to the top.
  if (!layer || layer == sibling || isAncestorOrSelf(layer.get())) return;
  auto keep = layer;  // the layer may be held only by its old superlayer
  keep->detachFromSuperlayer();
  keep->superlayer_ = weak_from_this();
  // Searched after detaching, since removing the layer from this same list shifts positions and
  // invalidates iterators. A null or foreign sibling yields the end, which appends.
  auto at = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  // The layer is new at its place: a renderer draws it there again.
  keep->contentsChanged();
  sublayers_.insert(at, std::move(keep));
}

void CALayer::removeFromSuperlayer() {
  detachFromSuperlayer();
}

void CALayer::detachFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  // The layer's count stays as it is: a renderer notices the missing serial and redraws the box it
  // last had.
  CARenderServer::setNeedsRender();
  auto& list = parent->sublayers_;
  auto it =
      std::find_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; });
  if (it != list.end()) list.erase(it);  // may destroy this layer: nothing runs after it
}
