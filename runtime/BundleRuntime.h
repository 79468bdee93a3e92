#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"
#include "host/ViewManagerModule.h"
#include "platform/Foundation/NSURL.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "runtime/ScriptEngine.h"
#include "runtime/ScriptRuntimeDelegate.h"

class UIViewController;

// The application's runtime instance: makes one manager of every registered view
// manager class, loads the script bundle that its delegate names, creates views with view
// tags for the script and answers the component's questions (views by tag, host view
// controller). Made with std::make_shared; main queue only.
class BundleRuntime : public ScriptRuntime, public std::enable_shared_from_this<BundleRuntime> {
 public:
  // Asks `delegate` for the bundle location at once; the delegate is held weakly.
  static std::shared_ptr<BundleRuntime> make(const std::shared_ptr<ScriptRuntimeDelegate>& delegate,
                                             std::unique_ptr<ScriptEngine> engine = nullptr);
  ~BundleRuntime() override;

  const std::optional<NSURL>& bundleURL() const { return bundleURL_; }
  // Reads the bundle and hands it to the engine. Answers whether it ran; without a bundle
  // or an engine it logs why and answers false.
  bool loadBundle();
  bool hasEngine() const { return engine_ != nullptr; }
  // Destroys the engine in use (everything of the script it held goes with it) and takes
  // `engine` in its place; null leaves the runtime without one.
  void replaceEngine(std::unique_ptr<ScriptEngine> engine);
  ScriptEngine* engine() const { return engine_.get(); }

  // Registers a root view and its view controller: views created under it answer that
  // controller as their host. Answers the root view's tag.
  ViewTag registerRootView(const std::shared_ptr<UIView>& rootView,
                           const std::shared_ptr<UIViewController>& controller);
  // A new view of `element` on top of the children of `parentTag` (a root view, or any view
  // the runtime made); answers its tag, or nothing when no manager makes that element or no
  // view has that tag.
  std::optional<ViewTag> createView(const std::string& element, ViewTag parentTag);
  // Removes the view with the views made under it (theirs first, the latest first) from the
  // screen and forgets their tags. Answers the tags removed, the view's own last; none when
  // no view has the tag.
  std::vector<ViewTag> removeView(ViewTag tag);
  // Removes every view, newest first (the application is ending).
  void removeAllViews();
  // Places the view at `frame` in the coordinates of its parent (points from the parent's
  // top-left corner). Until the script places it, a view fills its parent, whatever the
  // parent's size. Answers why it did not: no such view, or a frame with a negative size or
  // a number that is not finite.
  std::optional<std::string> setViewFrame(ViewTag tag, const CGRect& frame);
  std::shared_ptr<ViewManager> managerForElement(const std::string& element) const;
  // Views created and not yet removed.
  std::size_t viewCount() const { return views_.size(); }

  // Converts `value` to the declared type of the property `name` of the view's element (or of
  // the view properties every element has, ElementViewProperties) and calls its setter. Answers why it did not: no such view or property, or a value that
  // does not convert (a boolean or number of another kind; strings, maps and lists of
  // another kind are delivered as absent).
  std::optional<std::string> setProperty(ViewTag tag, const std::string& name, const Value& value);
  // Installs the callback of the event property `name` (an empty one removes it). Answers
  // why it did not: no such view or event property.
  std::optional<std::string> setEventCallback(ViewTag tag, const std::string& name,
                                              EventCallback callback);
  // The command modules ("VideoManager", ...) in registration order; managers without
  // commands have none.
  std::vector<std::string> commandModules() const;
  // The exported methods of a command module; empty for an unknown one.
  const std::vector<MethodDeclaration>& methods(const std::string& module) const;

  std::shared_ptr<UIView> viewForTag(ViewTag tag) const override;
  std::shared_ptr<UIViewController> hostViewControllerForView(const UIView& view) const override;

 private:
  BundleRuntime() = default;
  struct Root {
    std::weak_ptr<UIView> view;
    std::weak_ptr<UIViewController> controller;
  };

  struct ViewEntry {
    std::shared_ptr<UIView> view;
    const ViewManagerModule* module;
    // A view keeps the application running while it can still send an event.
    std::shared_ptr<UIApplicationActivity> activity;
    // The tag of the view it was made under (a root view's or another view's).
    ViewTag parent = 0;
    // While unplaced under a view that is not a root view: follows that view's size.
    ObservationHandle filling;
  };

  std::weak_ptr<ScriptRuntimeDelegate> delegate_;
  std::unique_ptr<ScriptEngine> engine_;
  std::optional<NSURL> bundleURL_;
  ViewManagerModule::List modules_;
  std::map<ViewTag, ViewEntry> views_;
  std::map<ViewTag, Root> roots_;
  // Root tags are 1, 11, 21, ... as the script expects; other views take the rest.
  ViewTag nextRootTag_ = 1;
  ViewTag nextTag_ = 2;
};
