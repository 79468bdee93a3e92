#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/ColorValue.h"
#include "platform/Foundation/NSError.h"
#include "platform/UIKit/UIView.h"
#include "platform/core/Value.h"
#include "platform/core/ValueShape.h"

class UIViewController;

// The contract between the script runtime and the video component. The runtime in use
// (the application's, or the tests') implements it; the component only calls it.
//
// Threads: views are made, properties set, event callbacks installed and view tags
// resolved on the main queue. Exported methods (commands) are called on a queue of the
// runtime's own; the component moves to the main queue itself.

// The integer the runtime gives each view it creates.
using ViewTag = std::int64_t;

// --- Events -------------------------------------------------------------------------

// An event callback installed by the runtime on a view for one event property. Empty when
// the script does not listen; the component then neither builds nor sends that event.
// Called on the main queue with one key/value map.
using EventCallback = std::function<void(const Value& body)>;

// --- Promises -----------------------------------------------------------------------

using PromiseResolve = std::function<void(const Value& result)>;
using PromiseReject =
    std::function<void(const std::string& code, const std::string& message, NSErrorPtr error)>;

// The two callbacks of one promise, made so that the first call of either one settles it
// and every later call of either is ignored. Safe to call from any thread.
inline std::pair<PromiseResolve, PromiseReject> makePromiseCallbacks(PromiseResolve onResolve,
                                                                     PromiseReject onReject) {
  auto settled = std::make_shared<std::atomic<bool>>(false);
  PromiseResolve resolve = [settled, onResolve = std::move(onResolve)](const Value& v) {
    if (!settled->exchange(true) && onResolve) onResolve(v);
  };
  PromiseReject reject = [settled, onReject = std::move(onReject)](const std::string& code,
                                                                   const std::string& message,
                                                                   NSErrorPtr error) {
    if (!settled->exchange(true) && onReject) onReject(code, message, std::move(error));
  };
  return {std::move(resolve), std::move(reject)};
}

// --- The runtime instance -----------------------------------------------------------

// What the component may ask of the runtime instance it belongs to. Main queue only.
class ScriptRuntime {
 public:
  virtual ~ScriptRuntime() = default;
  // The view the runtime made under `tag`, while it is registered; null otherwise.
  virtual std::shared_ptr<UIView> viewForTag(ViewTag tag) const = 0;
  // The view controller that encloses `view` (the runtime's root view controller for the
  // views it shows); null when the view is not on a screen of this runtime.
  virtual std::shared_ptr<UIViewController> hostViewControllerForView(const UIView& view) const = 0;
};

// What the runtime records on every view it makes: its tag and the runtime it belongs to.
// A component view derives from it; the runtime sets both right after creation.
class ElementView {
 public:
  virtual ~ElementView() = default;
  // The view tag; absent until the runtime has assigned one.
  std::optional<ViewTag> viewTag() const { return viewTag_; }
  void setViewTag(ViewTag tag) { viewTag_ = tag; }
  // The tag as an event payload carries it under "target" (null while unassigned).
  Value viewTagValue() const { return viewTag_ ? Value(*viewTag_) : Value(nullptr); }
  void setRuntime(std::weak_ptr<ScriptRuntime> runtime) { runtime_ = std::move(runtime); }
  // The view controller enclosing this view, as the runtime reports it; null when the
  // runtime is gone or does not show the view.
  std::shared_ptr<UIViewController> hostViewController() const {
    auto runtime = runtime_.lock();
    const auto* view = dynamic_cast<const UIView*>(this);
    return runtime && view ? runtime->hostViewControllerForView(*view) : nullptr;
  }

 private:
  std::optional<ViewTag> viewTag_;
  std::weak_ptr<ScriptRuntime> runtime_;
};

// --- Properties ---------------------------------------------------------------------

// The declared types of properties and command arguments.
enum class PropType { Boolean, Float, Number, String, Map, Array, Color };

// A value converted to its declared type. Boolean: bool; Float: float; Number: double;
// String: optional string; Map and Array: optional Value (a map or a list); Color: optional
// colour.
using ConvertedValue = std::variant<bool, float, double, std::optional<std::string>, OptionalValue,
                                    std::optional<UIColor>>;

// Converts a script value to `type`. Maps, lists and strings of another kind (null
// included) convert to absent. Booleans, floats and numbers of another kind do not
// convert (answer: nothing), and the runtime refuses the value with a warning. A colour is
// a string of hexadecimal digits (colorFromHexText) or null (absent); anything else does
// not convert.
inline std::optional<ConvertedValue> convertValue(PropType type, const Value& value) {
  switch (type) {
    case PropType::Boolean:
      if (value.is_boolean()) return value.get<bool>();
      return std::nullopt;
    case PropType::Float:
      if (value.is_number()) return static_cast<float>(value.get<double>());
      return std::nullopt;
    case PropType::Number:
      if (value.is_number()) return value.get<double>();
      return std::nullopt;
    case PropType::String:
      if (value.is_string()) return std::optional<std::string>(value.get<std::string>());
      return std::optional<std::string>();
    case PropType::Map:
      if (value.is_object()) return OptionalValue(value);
      return OptionalValue();
    case PropType::Array:
      if (value.is_array()) return OptionalValue(value);
      return OptionalValue();
    case PropType::Color:
      if (value.is_null()) return std::optional<UIColor>();
      if (!value.is_string()) return std::nullopt;
      if (auto color = colorFromHexText(value.get_ref<const std::string&>())) {
        return std::optional<UIColor>(*color);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

inline const char* propTypeName(PropType type) {
  switch (type) {
    case PropType::Boolean:
      return "boolean";
    case PropType::Float:
      return "float";
    case PropType::Number:
      return "number";
    case PropType::String:
      return "string";
    case PropType::Map:
      return "map";
    case PropType::Array:
      return "array";
    case PropType::Color:
      return "colour (\"#RRGGBB\", \"#RRGGBBAA\" or null)";
  }
  return "unknown";
}

// One property of a view manager: its name, its declared type, the setter that the
// runtime calls on the main queue with the converted value, and, for a map or a list, the
// keys that the view reads from it (for the script API's type declarations; the view reads
// a key of another kind as missing, so nothing is refused by it).
struct PropDeclaration {
  std::string name;
  PropType type;
  std::function<void(UIView& view, const ConvertedValue& value)> setter;
  std::optional<ValueShape> shape;
};

// One event property: its name, the setter of its callback on the view, and the shape of
// every payload the view sends through it.
struct EventDeclaration {
  std::string name;
  std::function<void(UIView& view, EventCallback callback)> setter;
  ValueShape payload;
};

// Declarations bound to the setters of a view class `V`. The runtime only calls them with
// views of the manager that declared them; a view of another class is left alone.
namespace declaration_detail {
template <class V, class Arg, class Stored>
PropDeclaration prop(std::string name, PropType type, void (V::*setter)(Arg),
                     std::optional<ValueShape> shape = std::nullopt) {
  return PropDeclaration{std::move(name), type,
                         [setter](UIView& view, const ConvertedValue& value) {
                           auto* typed = dynamic_cast<V*>(&view);
                           const auto* stored = std::get_if<Stored>(&value);
                           if (typed != nullptr && stored != nullptr) (typed->*setter)(*stored);
                         },
                         std::move(shape)};
}
}  // namespace declaration_detail

template <class V>
PropDeclaration boolProp(std::string name, void (V::*setter)(bool)) {
  return declaration_detail::prop<V, bool, bool>(std::move(name), PropType::Boolean, setter);
}
template <class V>
PropDeclaration floatProp(std::string name, void (V::*setter)(float)) {
  return declaration_detail::prop<V, float, float>(std::move(name), PropType::Float, setter);
}
template <class V>
PropDeclaration stringProp(std::string name, void (V::*setter)(const std::optional<std::string>&)) {
  return declaration_detail::prop<V, const std::optional<std::string>&, std::optional<std::string>>(
      std::move(name), PropType::String, setter);
}
template <class V>
PropDeclaration mapProp(std::string name, void (V::*setter)(const OptionalValue&),
                        std::optional<ValueShape> shape = std::nullopt) {
  return declaration_detail::prop<V, const OptionalValue&, OptionalValue>(
      std::move(name), PropType::Map, setter, std::move(shape));
}
template <class V>
PropDeclaration arrayProp(std::string name, void (V::*setter)(const OptionalValue&),
                          std::optional<ValueShape> shape = std::nullopt) {
  return declaration_detail::prop<V, const OptionalValue&, OptionalValue>(
      std::move(name), PropType::Array, setter, std::move(shape));
}
template <class V>
PropDeclaration colorProp(std::string name, void (V::*setter)(const std::optional<UIColor>&)) {
  return declaration_detail::prop<V, const std::optional<UIColor>&, std::optional<UIColor>>(
      std::move(name), PropType::Color, setter);
}
template <class V>
PropDeclaration numberProp(std::string name, void (V::*setter)(double)) {
  return declaration_detail::prop<V, double, double>(std::move(name), PropType::Number, setter);
}
template <class V>
EventDeclaration eventProp(std::string name, void (V::*setter)(EventCallback),
                           ValueShape payload = ValueShape::any()) {
  return EventDeclaration{std::move(name),
                          [setter](UIView& view, EventCallback cb) {
                            if (auto* typed = dynamic_cast<V*>(&view)) {
                              (typed->*setter)(std::move(cb));
                            }
                          },
                          std::move(payload)};
}

// --- Commands -----------------------------------------------------------------------

// One exported method. The runtime converts the script's arguments to `arguments` (the
// view tag first, as a Number) and calls `invoke` on its own queue; a promise method also
// receives the promise callbacks (empty callbacks otherwise). An argument that does not
// convert, or an absent view tag, makes the runtime refuse the call with a warning and
// reject its promise, so nothing waits forever.
//
// For the script API's type declarations, a method also names its arguments, the shape of
// its promise's answer and the codes its promise may be rejected with.
struct MethodDeclaration {
  std::string name;
  std::vector<PropType> arguments;
  bool isPromise = false;
  std::function<void(const std::vector<ConvertedValue>& arguments, PromiseResolve resolve,
                     PromiseReject reject)>
      invoke;
  std::vector<std::string> argumentNames = {};  // the view tag's included
  ValueShape answer = ValueShape::any();
  std::vector<std::string> rejectionCodes = {};
};

// --- View managers ------------------------------------------------------------------

// The base of a view manager. The runtime makes one of each registered class (on the main
// queue when requiresMainQueueSetup answers true), gives it the runtime instance, asks it
// for views, and reads its declarations once.
class ViewManager {
 public:
  virtual ~ViewManager() = default;
  virtual bool requiresMainQueueSetup() const { return false; }
  // A new view for one element; called on the main queue.
  virtual std::shared_ptr<UIView> view() = 0;
  virtual std::vector<PropDeclaration> propConfig() const = 0;
  virtual std::vector<EventDeclaration> eventConfig() const = 0;
  virtual std::vector<MethodDeclaration> methodsToExport() = 0;

  // The runtime instance this manager belongs to; held weakly.
  std::shared_ptr<ScriptRuntime> runtime() const { return runtime_.lock(); }
  void setRuntime(std::weak_ptr<ScriptRuntime> runtime) { runtime_ = std::move(runtime); }

 private:
  std::weak_ptr<ScriptRuntime> runtime_;
};

// One registered view manager class. With an empty module name the element is the class
// name less "Manager" ("RCTVideoManager" gives "RCTVideo") and the command module is the
// class name less "RCT" ("VideoManager").
struct ViewManagerRegistration {
  std::string className;
  std::string moduleName;
  std::function<std::shared_ptr<ViewManager>()> make;

  std::string baseName() const { return moduleName.empty() ? className : moduleName; }
  std::string elementName() const {
    const std::string name = baseName();
    const std::string suffix = "Manager";
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      return name.substr(0, name.size() - suffix.size());
    }
    return name;
  }
  std::string commandModuleName() const {
    const std::string name = baseName();
    return name.starts_with("RCT") ? name.substr(3) : name;
  }
};

// Every view manager registered at program load, in registration order.
inline std::vector<ViewManagerRegistration>& registeredViewManagers() {
  static std::vector<ViewManagerRegistration> registrations;
  return registrations;
}

// Registers a view manager class at program load: one static instance per class.
struct RegisterViewManager {
  explicit RegisterViewManager(ViewManagerRegistration registration) {
    registeredViewManagers().push_back(std::move(registration));
  }
};

// --- Log ----------------------------------------------------------------------------

// Levels of the runtime's log, lowest first.
enum class LogLevel { Trace = 0, Info = 1, Warning = 2, Error = 3 };

// The runtime's log function: a level, the calling source file and line, a format and its
// one argument. The component always passes the format "%@" with the message as argument,
// so a message is never read as a format.
using LogFunction = std::function<void(LogLevel level, const char* file, unsigned line,
                                       const char* format, const std::string& argument)>;

namespace script_runtime_detail {
inline LogFunction& logFunctionSlot() {
  static LogFunction function;
  return function;
}
}  // namespace script_runtime_detail

// Installed by the runtime when it starts; tests install their own to capture the log.
inline void setLogFunction(LogFunction function) {
  script_runtime_detail::logFunctionSlot() = std::move(function);
}

// The log function installed, if any.
inline const LogFunction& logFunction() {
  return script_runtime_detail::logFunctionSlot();
}

// Calls the runtime's log function; does nothing when no runtime has installed one.
inline void runtimeLog(LogLevel level, const char* file, unsigned line, const char* format,
                       const std::string& argument) {
  if (auto& function = script_runtime_detail::logFunctionSlot()) {
    function(level, file, line, format, argument);
  }
}
