/*
 * Keeps chosen subviews the size of the root view: followBounds puts a view on a weakly held list,
 * and each layout pass resizes the listed views that are still its direct children.
 */
#include "runtime/RootView.h"

#include "runtime/BundleRuntime.h"

RootView::RootView(std::shared_ptr<BundleRuntime> runtime, std::string moduleName,
                   Value initialProperties, const CGRect& frame)
    : UIView(frame),
      runtime_(std::move(runtime)),
      moduleName_(std::move(moduleName)),
      initialProperties_(std::move(initialProperties)) {
  setBackgroundColor(UIColor::whiteColor());
}

void RootView::followBounds(const std::shared_ptr<UIView>& view) {
  following_.push_back(view);
}

// Matches by identity, so a view added twice loses both entries; entries whose view is gone go
// too.
void RootView::stopFollowingBounds(const UIView& view) {
  std::erase_if(following_, [&view](const std::weak_ptr<UIView>& weak) {
    auto held = weak.lock();
    return !held || held.get() == &view;
  });
}

void RootView::layoutSubviews() {
  std::erase_if(following_, [](const std::weak_ptr<UIView>& weak) { return weak.expired(); });
  for (const auto& weak : following_) {
    auto view = weak.lock();
    // A followed view under another parent keeps its frame but stays listed, so it fills this view
    // again if it comes back.
    if (view && view->superview().get() == this) view->setFrame(bounds());
  }
}
