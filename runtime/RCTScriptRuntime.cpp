/*
 * Ties the script bundle, the engine and the native views together. make() creates one manager for
 * each registered kind of element and asks the delegate for the bundle, which loadBundle() then
 * reads and hands to the engine. Views are created under a registered root and kept by tag until
 * they are removed. Roots are held weakly, so each use has to check that they still exist.
 */
#include "runtime/RCTScriptRuntime.h"

#include <fstream>
#include <sstream>

#include "platform/UIKit/UIViewController.h"
#include "platform/core/RunLoop.h"

namespace {
void runtimeLog(RCTLogLevel level, const std::string& message) {
  RCTRuntimeLog(level, __FILE__, __LINE__, "%@", message);
}
}  // namespace

std::shared_ptr<RCTScriptRuntime> RCTScriptRuntime::make(
    const std::shared_ptr<RCTBridgeDelegate>& delegate, std::unique_ptr<RCTScriptEngine> engine) {
  assertMainQueue();
  // The shared pointer has to exist before the managers are made, because each of them is given
  // the runtime through it.
  auto runtime = std::shared_ptr<RCTScriptRuntime>(new RCTScriptRuntime());
  runtime->delegate_ = delegate;
  runtime->engine_ = std::move(engine);
  for (const auto& registration : RCTRegisteredViewManagers()) {
    auto manager = registration.make();
    manager->setBridge(runtime);
    runtime->managers_.emplace_back(registration, std::move(manager));
  }
  if (delegate) runtime->bundleURL_ = delegate->sourceURLForBridge(*runtime);
  if (!runtime->bundleURL_) runtimeLog(RCTLogLevel::Error, "No script bundle: nothing to run.");
  return runtime;
}

RCTScriptRuntime::~RCTScriptRuntime() = default;

bool RCTScriptRuntime::loadBundle() {
  assertMainQueue();
  if (!bundleURL_) return false;
  // A URL that is not a file leaves the path empty and ends in the same error as an unreadable
  // file.
  const std::string path = bundleURL_->isFileURL() ? bundleURL_->path() : std::string();
  std::ifstream file(path, std::ios::binary);
  if (path.empty() || !file) {
    runtimeLog(RCTLogLevel::Error,
               "Could not read the script bundle " + bundleURL_->absoluteString());
    return false;
  }
  std::ostringstream source;
  // An empty file leaves the text empty, and it is still passed to the engine.
  source << file.rdbuf();
  const std::string text = source.str();
  if (!engine_) {
    runtimeLog(RCTLogLevel::Warning, "Read the script bundle " + bundleURL_->absoluteString() +
                                         " (" + std::to_string(text.size()) +
                                         " bytes); no script engine is built in to run it.");
    return false;
  }
  return engine_->evaluate(text, bundleURL_->absoluteString());
}

RCTViewTag RCTScriptRuntime::registerRootView(const std::shared_ptr<UIView>& rootView,
                                              const std::shared_ptr<UIViewController>& controller) {
  assertMainQueue();
  const RCTViewTag tag = nextRootTag_;
  // Steps of ten keep the last digit of root tags the same, which createView() relies on to avoid
  // them.
  nextRootTag_ += 10;
  roots_[tag] = Root{rootView, controller};
  return tag;
}

std::shared_ptr<RCTViewManager> RCTScriptRuntime::managerForElement(
    const std::string& element) const {
  // If two registrations share an element name, the earlier one wins.
  for (const auto& [registration, manager] : managers_) {
    if (registration.elementName() == element) return manager;
  }
  return nullptr;
}

std::optional<RCTViewTag> RCTScriptRuntime::createView(const std::string& element,
                                                       RCTViewTag rootTag) {
  assertMainQueue();
  auto manager = managerForElement(element);
  // Null both for an unknown tag and for a root whose view is already gone.
  auto root = roots_.count(rootTag) ? roots_.at(rootTag).view.lock() : nullptr;
  if (!manager || !root) {
    runtimeLog(RCTLogLevel::Warning,
               "Cannot create " + element + " under root " + std::to_string(rootTag));
    return std::nullopt;
  }
  auto view = manager->view();
  RCTViewTag tag = nextTag_++;
  // One extra step is enough, as the next number ends in 2: when 11 comes up, the view gets 12 and
  // the next one 13.
  if (tag % 10 == 1) tag = nextTag_++;  // root tags end in 1
  // Other kinds of view are still added and found by tag, but do not know their tag or the
  // runtime.
  if (auto* component = dynamic_cast<RCTComponentView*>(view.get())) {
    component->setReactTag(tag);
    component->setBridge(weak_from_this());
  }
  root->addSubview(view);
  views_[tag] = view;
  return tag;
}

void RCTScriptRuntime::removeView(RCTViewTag tag) {
  assertMainQueue();
  auto it = views_.find(tag);
  if (it == views_.end()) return;
  // This copy keeps the view alive once the map has let go of it. Erasing first means that
  // anything run by the detaching no longer finds the tag.
  auto view = it->second;
  views_.erase(it);
  view->removeFromSuperview();
}

std::shared_ptr<UIView> RCTScriptRuntime::viewForReactTag(RCTViewTag tag) const {
  assertMainQueue();
  auto it = views_.find(tag);
  return it == views_.end() ? nullptr : it->second;
}

std::shared_ptr<UIViewController> RCTScriptRuntime::hostViewControllerForView(
    const UIView& view) const {
  // Roots whose view is gone are skipped. The result can be null even for a match, when the
  // controller no longer exists.
  for (const auto& [tag, root] : roots_) {
    auto rootView = root.view.lock();
    if (rootView && view.isDescendantOfView(rootView.get())) return root.controller.lock();
  }
  return nullptr;
}
