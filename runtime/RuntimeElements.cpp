/*
 * Adds three element kinds to the list of view managers that registeredViewManagers answers. Each
 * manager class makes a new element in view() and ties the script's property and event names to
 * that element's setters in propConfig and eventConfig. registerRuntimeElements appends a factory
 * for each class, so a manager is made when its factory is called, not at registration.
 */
#include "runtime/RuntimeElements.h"

#include "host/ScriptRuntime.h"
#include "platform/core/RunLoop.h"
#include "runtime/ImageViewElement.h"
#include "runtime/LabelElement.h"
#include "runtime/ViewElement.h"

namespace {

class UIViewManager : public ViewManager {
 public:
  bool requiresMainQueueSetup() const override { return true; }
  std::shared_ptr<UIView> view() override {
    // The check comes first, so that no element is constructed off the main queue.
    assertMainQueue();
    return std::make_shared<ViewElement>();
  }
  std::vector<PropDeclaration> propConfig() const override { return {}; }
  std::vector<EventDeclaration> eventConfig() const override { return {}; }
  std::vector<MethodDeclaration> methodsToExport() override { return {}; }
};

class UILabelManager : public ViewManager {
 public:
  bool requiresMainQueueSetup() const override { return true; }
  std::shared_ptr<UIView> view() override {
    assertMainQueue();
    return std::make_shared<LabelElement>();
  }
  std::vector<PropDeclaration> propConfig() const override {
    // The string and colour setters take an optional and fall back to a default when it is absent;
    // the number setters take a plain double and handle values that are not finite themselves.
    return {
        stringProp("text", &LabelElement::setScriptText),
        numberProp("fontSize", &LabelElement::setFontSize),
        stringProp("fontWeight", &LabelElement::setFontWeight),
        colorProp("textColor", &LabelElement::setScriptTextColor),
        stringProp("textAlignment", &LabelElement::setScriptTextAlignment),
        numberProp("numberOfLines", &LabelElement::setScriptNumberOfLines),
    };
  }
  std::vector<EventDeclaration> eventConfig() const override { return {}; }
  std::vector<MethodDeclaration> methodsToExport() override { return {}; }
};

class UIImageViewManager : public ViewManager {
 public:
  bool requiresMainQueueSetup() const override { return true; }
  std::shared_ptr<UIView> view() override {
    assertMainQueue();
    return std::make_shared<ImageViewElement>();
  }
  std::vector<PropDeclaration> propConfig() const override {
    return {
        stringProp("uri", &ImageViewElement::setUri),
        stringProp("resizeMode", &ImageViewElement::setResizeMode),
    };
  }
  std::vector<EventDeclaration> eventConfig() const override {
    return {
        eventProp("onImageLoad", &ImageViewElement::setOnImageLoad,
                  ImageViewElement::loadPayload()),
        eventProp("onImageError", &ImageViewElement::setOnImageError,
                  ImageViewElement::errorPayload()),
    };
  }
  std::vector<MethodDeclaration> methodsToExport() override { return {}; }
};

}  // namespace

void registerRuntimeElements() {
  // A function's static is initialised once, even with concurrent first calls, so a repeated call
  // appends nothing and the list gets no duplicates.
  static const bool registered = [] {
    // Must stay a reference: the factories would otherwise go into a local copy of the list.
    auto& managers = registeredViewManagers();
    managers.push_back({"UIViewManager", "", [] { return std::make_shared<UIViewManager>(); }});
    managers.push_back({"UILabelManager", "", [] { return std::make_shared<UILabelManager>(); }});
    managers.push_back(
        {"UIImageViewManager", "", [] { return std::make_shared<UIImageViewManager>(); }});
    return true;
  }();
  (void)registered;
}
