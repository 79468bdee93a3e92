/*
 * Keeps a tree of views and the matching tree of layers in step. Adding goes through
 * insertSubview, which detaches the view from its old parent before linking it to the new one. A
 * change of size or a new subview only sets needsLayout_; layoutIfNeeded later walks down the tree
 * and does the work. Lookups of windows and controllers go up instead, through the weak superview
 * links.
 */
#include "platform/UIKit/UIView.h"

#include <algorithm>

#include "platform/UIKit/UIViewController.h"
#include "platform/UIKit/UIWindow.h"

UIView::UIView(const CGRect& frame) : UIView(frame, std::make_shared<CALayer>()) {}

UIView::UIView(const CGRect& frame, std::shared_ptr<CALayer> layer)
    : frame_(frame), layer_(std::move(layer)) {
  layer_->setFrame(frame);
}

UIView::~UIView() {
  for (auto& view : subviews_) view->superview_.reset();
}

void UIView::setFrame(const CGRect& frame) {
  // Compared before the new frame is stored; a move without a resize needs no layout. The
  // observable is set last, so observers already find the layer and the flag updated.
  if (frame.size != frame_.get().size) needsLayout_ = true;
  layer_->setFrame(frame);
  frame_.set(frame);
}

// Only the size of `bounds` is used. A frame at (100, 100) of 200 x 100 has its centre at (200,
// 150); bounds of 100 x 50 move its origin to (150, 125).
void UIView::setBounds(const CGRect& bounds) {
  const CGRect current = frame_.get();
  const double centerX = current.origin.x + current.size.width / 2;
  const double centerY = current.origin.y + current.size.height / 2;
  setFrame(CGRectMake(centerX - bounds.size.width / 2, centerY - bounds.size.height / 2,
                      bounds.size.width, bounds.size.height));
}

std::shared_ptr<UIWindow> UIView::window() const {
  for (auto view = std::const_pointer_cast<UIView>(shared_from_this()); view;
       view = view->superview()) {
    if (auto window = std::dynamic_pointer_cast<UIWindow>(view)) return window;
  }
  return nullptr;
}

bool UIView::isDescendantOfView(const UIView* view) const {
  for (const UIView* current = this; current != nullptr;) {
    if (current == view) return true;
    current = current->superview_.lock().get();  // ancestors are held by the tree
  }
  return false;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
  // A view counts as its own descendant, so this one test refuses both adding a view to itself and
  // making a cycle.
  if (!view || isDescendantOfView(view.get())) return;
  auto keep = view;  // the view may be held only by its old superview
  keep->detachFromSuperview();
  // Clamped after detaching, since the view may come from this same list: adding one of three
  // subviews again passes 3, but two remain, so it goes in at 2, on top.
  index = std::min(index, subviews_.size());
  keep->superview_ = weak_from_this();
  // The layer takes the same place among the layers of the subviews: below the layer of
  // the subview it is inserted before, or on top when appended.
  if (index < subviews_.size()) {
    layer_->insertSublayerBelow(keep->layer_, subviews_[index]->layer_);
  } else {
    layer_->addSublayer(keep->layer_);
  }
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(keep));
  needsLayout_ = true;
}

void UIView::detachFromSuperview() {
  auto parent = superview_.lock();
  superview_.reset();
  layer_->removeFromSuperlayer();
  if (!parent) return;
  auto& list = parent->subviews_;
  auto it =
      std::find_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; });
  if (it != list.end()) list.erase(it);  // may destroy this view: nothing runs after it
}

void UIView::removeFromSuperview() {
  detachFromSuperview();
}

void UIView::layoutIfNeeded() {
  auto keep = shared_from_this();  // a layout may drop this view from its parent
  if (needsLayout_) {
    // Cleared first, so that a setNeedsLayout made during the layout survives for the next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // A copy, because a child's layout may change subviews_ during the loop.
  const auto children = subviews_;
  for (const auto& child : children) child->layoutIfNeeded();
}

void UIView::setHidden(bool hidden) {
  hidden_ = hidden;
  layer_->setHidden(hidden);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
  if (auto controller = viewController_.lock()) return controller;
  return superview();
}

std::shared_ptr<UIViewController> UIView::traverseResponderChainForUIViewController() const {
  auto next = nextResponder();
  if (auto controller = std::dynamic_pointer_cast<UIViewController>(next)) return controller;
  if (auto view = std::dynamic_pointer_cast<UIView>(next)) {
    return view->traverseResponderChainForUIViewController();
  }
  return nullptr;
}
