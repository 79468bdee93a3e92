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
  if (auto it = followed_.find(view.get()); it != followed_.end()) {
    if (!it->second->expired()) return;
    following_.erase(it->second);  // a view gone before at the same address
    followed_.erase(it);
  }
  followed_[view.get()] = following_.insert(following_.end(), view);
}

void RootView::stopFollowingBounds(const UIView& view) {
  auto it = followed_.find(&view);
  if (it == followed_.end()) return;
  following_.erase(it->second);
  followed_.erase(it);
}

void RootView::layoutSubviews() {
  for (auto it = following_.begin(); it != following_.end();) {
    auto view = it->lock();
    if (!view) {
      // Gone without being removed by the runtime: its address may be reused, so its entry
      // goes by its place in the list.
      for (auto entry = followed_.begin(); entry != followed_.end(); ++entry) {
        if (entry->second == it) {
          followed_.erase(entry);
          break;
        }
      }
      it = following_.erase(it);
      continue;
    }
    if (view->superview().get() == this) view->setFrame(bounds());
    ++it;
  }
}
