#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"
#include "platform/Foundation/NSURL.h"
#include "runtime/RCTBridgeDelegate.h"
#include "runtime/RCTScriptEngine.h"

class UIViewController;

// The application's runtime instance: makes one manager of every registered view
// manager class, loads the script bundle that its delegate names, creates views with view
// tags for the script and answers the component's questions (views by tag, host view
// controller). Made with std::make_shared; main queue only.
class RCTScriptRuntime : public RCTBridge, public std::enable_shared_from_this<RCTScriptRuntime> {
 public:
  // Asks `delegate` for the bundle location at once; the delegate is held weakly.
  static std::shared_ptr<RCTScriptRuntime> make(const std::shared_ptr<RCTBridgeDelegate>& delegate,
                                                std::unique_ptr<RCTScriptEngine> engine = nullptr);
  ~RCTScriptRuntime() override;

  const std::optional<NSURL>& bundleURL() const { return bundleURL_; }
  // Reads the bundle and hands it to the engine. Answers whether it ran; without a bundle
  // or an engine it logs why and answers false.
  bool loadBundle();
  bool hasEngine() const { return engine_ != nullptr; }
  RCTScriptEngine* engine() const { return engine_.get(); }

  // Registers a root view and its view controller: views created under it answer that
  // controller as their host. Answers the root view's tag.
  RCTViewTag registerRootView(const std::shared_ptr<UIView>& rootView,
                              const std::shared_ptr<UIViewController>& controller);
  // A new view of `element` under the root view `rootTag`; answers its tag, or nothing when
  // no manager makes that element or the root is unknown.
  std::optional<RCTViewTag> createView(const std::string& element, RCTViewTag rootTag);
  // Removes the view from the screen and forgets its tag.
  void removeView(RCTViewTag tag);
  std::shared_ptr<RCTViewManager> managerForElement(const std::string& element) const;

  std::shared_ptr<UIView> viewForReactTag(RCTViewTag tag) const override;
  std::shared_ptr<UIViewController> hostViewControllerForView(const UIView& view) const override;

 private:
  RCTScriptRuntime() = default;
  struct Root {
    std::weak_ptr<UIView> view;
    std::weak_ptr<UIViewController> controller;
  };

  std::weak_ptr<RCTBridgeDelegate> delegate_;
  std::unique_ptr<RCTScriptEngine> engine_;
  std::optional<NSURL> bundleURL_;
  std::vector<std::pair<RCTViewManagerRegistration, std::shared_ptr<RCTViewManager>>> managers_;
  std::map<RCTViewTag, std::shared_ptr<UIView>> views_;
  std::map<RCTViewTag, Root> roots_;
  // Root tags are 1, 11, 21, ... as the script expects; other views take the rest.
  RCTViewTag nextRootTag_ = 1;
  RCTViewTag nextTag_ = 2;
};
