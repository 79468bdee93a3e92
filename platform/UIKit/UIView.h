#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/UIColor.h"
#include "platform/UIKit/UIResponder.h"
#include "platform/core/Observable.h"

class UIViewController;
class UIWindow;

// A view of the view tree, made with std::make_shared. A view holds its subviews strongly
// and its superview weakly; each view has its own layer, and the layers of the subviews
// are sublayers of the view's layer in the same order. `bounds` has the origin (0, 0) and
// the size of `frame`. Used on the main queue only.
//
// The frame is observable (as with automatic property observation on the device): every
// assignment, through setFrame or setBounds, notifies.
class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
 public:
  explicit UIView(const CGRect& frame = CGRectZero);
  ~UIView() override;
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  CGRect frame() const { return frame_.get(); }
  // A change of size marks the view as needing layout.
  void setFrame(const CGRect& frame);
  CGRect bounds() const { return CGRect{CGPoint{}, frame_.get().size}; }
  // Keeps the view's centre and changes its size.
  void setBounds(const CGRect& bounds);
  [[nodiscard]] ObservationHandle observeFrame(ObservingOptions options,
                                               Observable<CGRect>::Callback callback) {
    return frame_.observe(options, std::move(callback));
  }

  const std::shared_ptr<CALayer>& layer() const { return layer_; }

  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  // The window this view is in, found through its superviews (itself when a window).
  std::shared_ptr<UIWindow> window() const;

  // Appends `view` on top of the subviews, first taking it from its current superview
  // without calling its removeFromSuperview (as the device does). Adding a view to itself
  // or to one of its own subviews is ignored.
  void addSubview(const std::shared_ptr<UIView>& view);
  // Inserts `view` at `index` (clamped to the number of subviews).
  void insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
  // Takes the view and its layer out of their parents. Subclasses extend it with their
  // own teardown and must call the base.
  virtual void removeFromSuperview();
  bool isDescendantOfView(const UIView* view) const;

  // Lays out the subviews; the base does nothing. Called by layoutIfNeeded only.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Runs layoutSubviews if the view needs layout, then does the same for its subviews.
  void layoutIfNeeded();

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // The opacity of the view with its subviews, from 0 to 1 (its layer's opacity).
  CGFloat alpha() const { return layer_->opacity(); }
  void setAlpha(CGFloat alpha) { layer_->setOpacity(static_cast<float>(alpha)); }
  // Whether the subviews are clipped to the view's bounds (its layer's masksToBounds).
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  std::optional<UIColor> backgroundColor() const { return backgroundColor_; }
  // The view's layer draws it.
  void setBackgroundColor(std::optional<UIColor> color) {
    backgroundColor_ = color;
    layer_->setBackgroundColor(color);
  }

  // Whether a press of the remote may go to this view first (UIApplication::sendPress).
  virtual bool canBecomeFocused() const { return false; }

  // The controller whose root view this is, or the superview.
  std::shared_ptr<UIResponder> nextResponder() const override;
  // The nearest view controller up the responder chain through views only: the next
  // responder when it is a view controller; the same lookup on it when it is a view;
  // otherwise none.
  std::shared_ptr<UIViewController> traverseResponderChainForUIViewController() const;

 protected:
  // A view whose layer is `layer` (of a class of its own: a label's, an image view's).
  UIView(const CGRect& frame, std::shared_ptr<CALayer> layer);

 private:
  friend class UIViewController;
  void detachFromSuperview();

  Observable<CGRect> frame_;
  std::shared_ptr<CALayer> layer_;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::weak_ptr<UIViewController> viewController_;
  std::optional<UIColor> backgroundColor_;
  bool needsLayout_ = true;
  bool hidden_ = false;
};
