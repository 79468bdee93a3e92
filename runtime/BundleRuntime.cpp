/*
 * Connects a script engine to native views: it loads the bundle, creates views by element name and
 * passes properties, event callbacks and frames to them by tag. make() builds the list of view
 * manager modules that later lookups search. views_ owns the created views and records the parent
 * tag of each, which removeView() follows to take down a subtree, while roots_ refers weakly to
 * the host's own views. A new view fills its parent until setViewFrame() places it. Calls that
 * change views or the engine assert that they run on the main queue.
 */
#include "runtime/BundleRuntime.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/ElementLiveness.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/RunLoop.h"
#include "runtime/ElementViewProperties.h"
#include "runtime/RootView.h"
#include "runtime/RuntimeElements.h"

namespace {
void runtimeLog(LogLevel level, const std::string& message) {
  // The message goes in as an argument of "%@", so a percent sign inside it is not read as a
  // format.
  runtimeLog(level, __FILE__, __LINE__, "%@", message);
}

// A shape's problem ("uri: a string was expected, not 5", "[1].language: ...", or one
// without a place) as found in the property `name`: "src.uri: ...", "textTracks[1]...".
std::string placed(const std::string& name, const std::string& problem) {
  // A place is a first word that ends in a colon. In "uri: a string was expected" the colon is at
  // 3 and the first space at 4, so "src" gives "src.uri: ...". If a space comes before the colon,
  // the whole text is the problem and follows "src: ".
  const auto colon = problem.find(": ");
  const bool hasPlace = colon != std::string::npos && problem.find(' ') > colon;
  if (!hasPlace) return name + ": " + problem;
  return name + (problem.starts_with("[") ? "" : ".") + problem;
}
}  // namespace

std::shared_ptr<BundleRuntime> BundleRuntime::make(
    const std::shared_ptr<ScriptRuntimeDelegate>& delegate, std::unique_ptr<ScriptEngine> engine) {
  assertMainQueue();
  // The shared_ptr must exist before the runtime is passed on, as the modules and the engine are
  // given references made from it. The constructor is private, hence the plain new.
  auto runtime = std::shared_ptr<BundleRuntime>(new BundleRuntime());
  runtime->delegate_ = delegate;
  runtime->engine_ = std::move(engine);
  // Has to come before makeRegistered(), so that the runtime's own elements are among the managers
  // made.
  registerRuntimeElements();
  runtime->modules_ = ViewManagerModule::makeRegistered(runtime);
  if (runtime->engine_) runtime->engine_->setRuntime(runtime);
  if (delegate) runtime->bundleURL_ = delegate->bundleURLForRuntime(*runtime);
  // The runtime is still returned; loadBundle() then answers false.
  if (!runtime->bundleURL_) runtimeLog(LogLevel::Error, "No script bundle: nothing to run.");
  return runtime;
}

// Members are destroyed in reverse order of declaration, so views_ goes before modules_, into
// which its entries point, and the engine goes after both.
BundleRuntime::~BundleRuntime() = default;

void BundleRuntime::replaceEngine(std::unique_ptr<ScriptEngine> engine) {
  assertMainQueue();
  // Moving the new engine in directly would store it before the old one is destroyed. This way
  // engine_ is null while the old engine's destructor runs.
  engine_.reset();
  engine_ = std::move(engine);
  if (engine_) engine_->setRuntime(weak_from_this());
}

bool BundleRuntime::loadBundle() {
  assertMainQueue();
  if (!bundleURL_) return false;
  // A URL that is not a file leaves the path empty and ends in the same error as an unreadable
  // file.
  const std::string path = bundleURL_->isFileURL() ? bundleURL_->path() : std::string();
  std::ifstream file(path, std::ios::binary);
  if (path.empty() || !file) {
    runtimeLog(LogLevel::Error, "Could not read the script bundle " + bundleURL_->absoluteString());
    return false;
  }
  std::ostringstream source;
  source << file.rdbuf();
  const std::string text = source.str();
  if (!engine_) {
    runtimeLog(LogLevel::Warning, "Read the script bundle " + bundleURL_->absoluteString() + " (" +
                                      std::to_string(text.size()) +
                                      " bytes); no script engine is built in to run it.");
    return false;
  }
  return engine_->evaluate(text, bundleURL_->absoluteString());
}

ViewTag BundleRuntime::registerRootView(const std::shared_ptr<UIView>& rootView,
                                        const std::shared_ptr<UIViewController>& controller) {
  assertMainQueue();
  // Root tags run 1, 11, 21, and so on; createView() skips numbers ending in 1, so the two series
  // never meet.
  const ViewTag tag = nextRootTag_;
  nextRootTag_ += 10;
  roots_[tag] = Root{rootView, controller};
  return tag;
}

std::shared_ptr<ViewManager> BundleRuntime::managerForElement(const std::string& element) const {
  const ViewManagerModule* module = ViewManagerModule::forElement(modules_, element);
  return module ? module->manager : nullptr;
}

std::optional<std::string> BundleRuntime::setProperty(ViewTag tag, const std::string& name,
                                                      const Value& value) {
  assertMainQueue();
  auto it = views_.find(tag);
  if (it == views_.end()) return "no view with tag " + std::to_string(tag);
  const ViewManagerModule& module = *it->second.module;
  // The element's own declarations come before the common view properties, so an element can
  // redefine one. The loop does not stop at a match: of two declarations with the same name, the
  // last counts.
  const PropDeclaration* prop = nullptr;
  for (const auto& declared : module.props) {
    if (declared.name == name) prop = &declared;
  }
  // The view's own properties, which every element has.
  if (!prop) prop = ElementViewProperties::find(name);
  if (!prop) return module.registration.elementName() + " has no property \"" + name + "\"";
  auto converted = convertValue(prop->type, value);
  if (!converted) {
    // The replace handler keeps dump() from throwing when the value holds a string that is not
    // valid UTF-8.
    return "property \"" + name + "\" of " + module.registration.elementName() + " takes a " +
           propTypeName(prop->type) + ", not " +
           value.dump(-1, ' ', false, Value::error_handler_t::replace);
  }
  // A map or list of the right kind whose keys or entries are not as declared is still
  // delivered (the records read what is wrong as absent), with a warning naming the place.
  if (prop->shape && (value.is_object() || value.is_array())) {
    if (auto problem = prop->shape->mismatch(value)) {
      runtimeLog(LogLevel::Warning, module.registration.elementName() + " " + std::to_string(tag) +
                                        ": " + placed(name, *problem) + " (read as absent)");
    }
  }
  prop->setter(*it->second.view, *converted);
  return std::nullopt;
}

std::optional<std::string> BundleRuntime::setEventCallback(ViewTag tag, const std::string& name,
                                                           EventCallback callback) {
  assertMainQueue();
  auto it = views_.find(tag);
  if (it == views_.end()) return "no view with tag " + std::to_string(tag);
  const ViewManagerModule& module = *it->second.module;
  for (const auto& event : module.events) {
    if (event.name != name) continue;
    // The callback is moved away here, which is sound inside the loop because the method returns
    // straight after.
    event.setter(*it->second.view, std::move(callback));
    return std::nullopt;
  }
  return module.registration.elementName() + " has no event \"" + name + "\"";
}

std::vector<std::string> BundleRuntime::commandModules() const {
  std::vector<std::string> names;
  for (const auto& module : modules_) {
    if (!module->methods.empty()) names.push_back(module->registration.commandModuleName());
  }
  return names;
}

const std::vector<MethodDeclaration>& BundleRuntime::methods(const std::string& moduleName) const {
  // The method returns a reference, so the empty answer needs an object that outlives the call.
  static const std::vector<MethodDeclaration> none;
  for (const auto& module : modules_) {
    if (module->registration.commandModuleName() == moduleName) return module->methods;
  }
  return none;
}

// The element and the parent are checked before a tag is taken, so a failed call uses up no
// number. The parent may be a root view or a created view.
std::optional<ViewTag> BundleRuntime::createView(const std::string& element, ViewTag parentTag) {
  assertMainQueue();
  const ViewManagerModule* module = ViewManagerModule::forElement(modules_, element);
  std::shared_ptr<UIView> parent;
  if (auto root = roots_.find(parentTag); root != roots_.end()) {
    parent = root->second.view.lock();
  } else if (auto view = views_.find(parentTag); view != views_.end()) {
    parent = view->second.view;
  }
  if (!module || !parent) {
    runtimeLog(LogLevel::Warning,
               "Cannot create " + element + " under the view " + std::to_string(parentTag));
    return std::nullopt;
  }
  auto view = module->manager->view();
  ViewTag tag = nextTag_++;
  // After 10 the counter gives 11, which is dropped for 12.
  if (tag % 10 == 1) tag = nextTag_++;  // root tags end in 1
  if (auto* component = dynamic_cast<ElementView*>(view.get())) {
    component->setViewTag(tag);
    component->setRuntime(weak_from_this());
  }
  // Until the script places it, the element fills its parent.
  view->setFrame(parent->bounds());
  parent->addSubview(view);
  ObservationHandle filling;
  if (auto* rootView = dynamic_cast<RootView*>(parent.get())) {
    rootView->followBounds(view);
  } else {
    // Both ends are held weakly so that the observer keeps neither view alive. The superview test
    // leaves the child alone once it has been moved elsewhere.
    std::weak_ptr<UIView> weakChild = view;
    std::weak_ptr<UIView> weakParent = parent;
    filling = parent->observeFrame(ObservingOptions::New, [weakChild, weakParent](const auto&) {
      auto child = weakChild.lock();
      auto shownIn = weakParent.lock();
      if (child && shownIn && child->superview() == shownIn) child->setFrame(shownIn->bounds());
    });
  }
  // The activity's question must not keep the view alive either. A view without ElementLiveness
  // counts as active for as long as it exists.
  std::weak_ptr<UIView> weakView = view;
  auto activity = std::make_shared<UIApplicationActivity>([weakView] {
    auto shown = weakView.lock();
    const auto* element = dynamic_cast<const ElementLiveness*>(shown.get());
    return element ? element->canStillSendEvents() : shown != nullptr;
  });
  // The module pointer stays valid because modules_ is not changed after make().
  views_[tag] = ViewEntry{view, module, std::move(activity), parentTag, std::move(filling)};
  return tag;
}

// Tags only grow and the map is sorted by them, so walking the children backwards takes the newest
// first. If view 2 has children 3 and 5, and 3 has child 4, the answer is 5, 4, 3, 2.
std::vector<ViewTag> BundleRuntime::removeView(ViewTag tag) {
  assertMainQueue();
  std::vector<ViewTag> removed;
  auto it = views_.find(tag);
  if (it == views_.end()) return removed;
  // The children first, the latest first, each with its own children.
  std::vector<ViewTag> children;
  // The tags are collected first, because the recursive calls erase entries from the map being
  // walked.
  for (const auto& [childTag, entry] : views_) {
    if (entry.parent == tag) children.push_back(childTag);
  }
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    auto gone = removeView(*child);
    removed.insert(removed.end(), gone.begin(), gone.end());
  }
  // Looked up again, since removing the children can run other code that may have removed this
  // view meanwhile.
  it = views_.find(tag);
  if (it == views_.end()) return removed;
  // This reference keeps the view alive after its entry is erased, until it has left its
  // superview.
  auto view = it->second.view;
  it->second.filling.invalidate();
  views_.erase(it);
  if (auto* root = dynamic_cast<RootView*>(view->superview().get()))
    root->stopFollowingBounds(*view);
  view->removeFromSuperview();
  removed.push_back(tag);
  return removed;
}

// Starts again from the highest tag on each turn, because a single removal can take several
// entries with it and no iterator is kept across it.
void BundleRuntime::removeAllViews() {
  assertMainQueue();
  while (!views_.empty()) removeView(std::prev(views_.end())->first);
}

std::optional<std::string> BundleRuntime::setViewFrame(ViewTag tag, const CGRect& frame) {
  assertMainQueue();
  auto it = views_.find(tag);
  if (it == views_.end()) return "no view with tag " + std::to_string(tag);
  // The whole frame is checked before anything changes, so a refused frame leaves the view filling
  // its parent as before. A size of zero is accepted.
  for (double number : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}) {
    if (!std::isfinite(number)) return "a frame's numbers must be finite";
  }
  if (frame.size.width < 0 || frame.size.height < 0) return "a frame's size cannot be negative";
  auto view = it->second.view;
  // Whichever way the view was following its parent has to end before the frame is set, or the
  // parent's next change of size would overwrite the script's frame.
  if (auto* root = dynamic_cast<RootView*>(view->superview().get()))
    root->stopFollowingBounds(*view);
  it->second.filling.invalidate();
  view->setFrame(frame);
  return std::nullopt;
}

// Finds created views only; the tag of a root view answers null.
std::shared_ptr<UIView> BundleRuntime::viewForTag(ViewTag tag) const {
  assertMainQueue();
  auto it = views_.find(tag);
  return it == views_.end() ? nullptr : it->second.view;
}

// Roots whose view is gone are skipped. The answer is also null when the matching root's
// controller no longer exists.
std::shared_ptr<UIViewController> BundleRuntime::hostViewControllerForView(
    const UIView& view) const {
  for (const auto& [tag, root] : roots_) {
    auto rootView = root.view.lock();
    if (rootView && view.isDescendantOfView(rootView.get())) return root.controller.lock();
  }
  return nullptr;
}
