#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/UIKit/UIView.h"
#include "platform/core/Value.h"

class BundleRuntime;

// The view in which the runtime shows one module of the script: the script's screen.
class RootView : public UIView {
 public:
  RootView(std::shared_ptr<BundleRuntime> runtime, std::string moduleName, Value initialProperties,
           const CGRect& frame);

  const std::string& moduleName() const { return moduleName_; }
  const Value& initialProperties() const { return initialProperties_; }
  const std::shared_ptr<BundleRuntime>& runtime() const { return runtime_; }

  // A subview that fills the root view: layout gives it the root view's bounds, until
  // stopFollowingBounds (the script placed it, or removed it). Each in constant time: the
  // root view keeps nothing of a view it no longer follows.
  void followBounds(const std::shared_ptr<UIView>& view);
  void stopFollowingBounds(const UIView& view);
  std::size_t followedCount() const { return following_.size(); }
  void layoutSubviews() override;

 private:
  std::shared_ptr<BundleRuntime> runtime_;
  std::string moduleName_;
  Value initialProperties_;
  // In the order followed; the index finds a view's place.
  std::list<std::weak_ptr<UIView>> following_;
  std::unordered_map<const UIView*, std::list<std::weak_ptr<UIView>>::iterator> followed_;
};
