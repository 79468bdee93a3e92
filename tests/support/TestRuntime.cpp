/*
 * Stands in for the script side of the view managers. Views are looked up by tag and carry the
 * module that declares their properties, events and methods, and each value that crosses is
 * converted or checked against those declarations. Properties and listeners act at once on the
 * main queue, while commands are queued on a serial queue and report refusals back on the main
 * queue. Callbacks hold the runtime weakly and append to its records, so a late one does nothing
 * once the runtime is gone.
 */
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/UIKit/UIScreen.h"
#include "platform/core/Dispatch.h"

namespace {
// The code of a command this runtime refuses (arguments that do not convert).
constexpr const char* kInvalidArgument = "EINVALIDARGUMENT";

// An event's name and payload shape, shared by the listeners of every view that listens to
// it: a copy of the shape in each listener would cost every element kilobytes.
struct ListenedEvent {
  std::string name;
  ValueShape payload;
};

// One per element and event: the views of an element all come from one view manager class,
// whose declarations are the same for every runtime. Main queue.
std::shared_ptr<const ListenedEvent> listenedEvent(const std::string& element,
                                                   const EventDeclaration& declaration) {
  // Lives as long as the process, so shapes are shared between runtimes too. The first declaration
  // seen for an element and event is the one kept.
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<const ListenedEvent>> events;
  // operator[] adds an empty pointer for a new key, which the test below then fills.
  auto& shared = events[{element, declaration.name}];
  if (!shared) {
    shared =
        std::make_shared<const ListenedEvent>(ListenedEvent{declaration.name, declaration.payload});
  }
  return shared;
}
}  // namespace

std::shared_ptr<TestRuntime> TestRuntime::make() {
  // The constructor is private, so std::make_shared could not call it.
  auto runtime = std::shared_ptr<TestRuntime>(new TestRuntime());
  runtime->window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  runtime->host_ = std::make_shared<UIViewController>();
  runtime->window_->setRootViewController(runtime->host_);
  // A strong pointer here would let the global log function keep the runtime alive, and its
  // destructor would not run.
  std::weak_ptr<TestRuntime> weak = runtime;
  setLogFunction([weak](LogLevel level, const char*, unsigned, const char* format,
                        const std::string& argument) {
    if (auto self = weak.lock()) {
      // Only "%@" reaches this log; any other format is recorded as it stands.
      self->log_.push_back({level, std::string(format) == "%@" ? argument : format});
    }
  });
  // Done after the log function is installed, so warnings logged while the managers are made are
  // recorded too.
  runtime->modules_ = ViewManagerModule::makeRegistered(runtime);
  return runtime;
}

TestRuntime::~TestRuntime() {
  setLogFunction(nullptr);
}

void TestRuntime::warn(const std::string& message) {
  // The text travels as the argument of "%@", so a percent sign inside it is not read as a format.
  runtimeLog(LogLevel::Warning, __FILE__, __LINE__, "%@", message);
}

const TestRuntime::ViewEntry* TestRuntime::entry(ViewTag tag) const {
  auto it = views_.find(tag);
  // Points into the map. Adding other views leaves it valid; removing this tag does not.
  return it == views_.end() ? nullptr : &it->second;
}

std::shared_ptr<ViewManager> TestRuntime::manager(const std::string& element) const {
  const ViewManagerModule* module = ViewManagerModule::forElement(modules_, element);
  return module ? module->manager : nullptr;
}

ViewTag TestRuntime::createView(const std::string& element) {
  assertMainQueue();
  const ViewManagerModule* module = ViewManagerModule::forElement(modules_, element);
  if (!module) {
    warn("no view manager for element " + element);
    // Real tags start at 1, so 0 can't be mistaken for a view.
    return 0;
  }
  auto view = module->manager->view();
  const ViewTag tag = nextTag_++;
  // The tag and the runtime are set before the view joins the host's view, so it already knows
  // both when it enters the hierarchy.
  if (auto* component = dynamic_cast<ElementView*>(view.get())) {
    component->setViewTag(tag);
    component->setRuntime(weak_from_this());
  }
  host_->view()->addSubview(view);
  views_[tag] = ViewEntry{view, module};
  return tag;
}

void TestRuntime::removeView(ViewTag tag) {
  auto it = views_.find(tag);
  if (it == views_.end()) return;
  // This copy keeps the view alive until the function returns. The tag still resolves while the
  // view leaves its superview, and the entry goes only afterwards.
  auto view = it->second.view;
  view->removeFromSuperview();
  views_.erase(tag);
}

bool TestRuntime::setProperty(ViewTag tag, const std::string& name, const Value& value) {
  assertMainQueue();
  const ViewEntry* e = entry(tag);
  if (!e) {
    warn("no view with tag " + std::to_string(tag));
    return false;
  }
  for (const auto& prop : e->module->props) {
    if (prop.name != name) continue;
    auto converted = convertValue(prop.type, value);
    // The setter is reached only with a converted value; a refused one leaves the property as it
    // was.
    if (!converted) {
      warn("refused " + value.dump() + " for " + name + ": not a " + propTypeName(prop.type));
      return false;
    }
    prop.setter(*e->view, *converted);
    return true;
  }
  warn("unknown property " + name);
  return false;
}

bool TestRuntime::listen(ViewTag tag, const std::string& event) {
  const ViewEntry* e = entry(tag);
  if (!e) return false;
  for (const auto& declaration : e->module->events) {
    if (declaration.name != event) continue;
    std::weak_ptr<TestRuntime> weak = weak_from_this();
    // The view holds this callback and may outlive the runtime, so it captures no raw pointer to
    // it.
    declaration.setter(*e->view, [weak, tag,
                                  listened = listenedEvent(e->module->registration.elementName(),
                                                           declaration)](const Value& body) {
      assertMainQueue();
      // Every payload the component builds must have the shape its manager declares.
      if (auto problem = listened->payload.mismatch(body)) {
        ADD_FAILURE() << listened->name
                      << " sent a payload its declaration does not allow: " << *problem
                      << "\n  payload: " << body.dump();
      }
      if (auto self = weak.lock()) self->events_.push_back(Event{listened->name, tag, body});
    });
    return true;
  }
  return false;
}

void TestRuntime::listenToAll(ViewTag tag) {
  const ViewEntry* e = entry(tag);
  if (!e) return;
  for (const auto& declaration : e->module->events) listen(tag, declaration.name);
}

void TestRuntime::stopListening(ViewTag tag, const std::string& event) {
  const ViewEntry* e = entry(tag);
  if (!e) return;
  for (const auto& declaration : e->module->events) {
    if (declaration.name == event) declaration.setter(*e->view, nullptr);
  }
}

std::optional<std::size_t> TestRuntime::sendCommand(const std::string& method, Value arguments,
                                                    const std::string& element) {
  const ViewManagerModule* module = ViewManagerModule::forElement(modules_, element);
  const MethodDeclaration* declaration = nullptr;
  if (module) {
    for (const auto& m : module->methods) {
      if (m.name == method) declaration = &m;
    }
  }
  // An element without a module ends here too, so it is reported as an unknown method.
  if (!declaration) {
    warn("unknown method " + method);
    return std::nullopt;
  }

  std::optional<std::size_t> index;
  PromiseResolve resolve;
  PromiseReject reject;
  if (declaration->isPromise) {
    // The position the new entry is about to take. Callbacks keep this index and not a reference,
    // because the vector may move its entries as it grows.
    index = promises_.size();
    PromiseOutcome outcome;
    outcome.method = method;
    promises_.push_back(std::move(outcome));
    std::weak_ptr<TestRuntime> weak = weak_from_this();
    const std::size_t i = *index;
    // Every call is counted; only the first one settles (the guard below drops the rest).
    auto count = [weak, i] {
      if (auto self = weak.lock()) ++self->promises_[i].calls;
    };
    // What the command answers, and the codes it rejects with, must be as it declares.
    auto guarded = makePromiseCallbacks(
        [weak, i, method, shape = declaration->answer](const Value& result) {
          if (auto problem = shape.mismatch(result)) {
            ADD_FAILURE() << method
                          << " answered what its declaration does not allow: " << *problem;
          }
          if (auto self = weak.lock()) {
            self->promises_[i].state = PromiseState::Resolved;
            self->promises_[i].result = result;
          }
        },
        [weak, i, method, codes = declaration->rejectionCodes](
            const std::string& code, const std::string& message, NSErrorPtr error) {
          // The runtime itself rejects with this code when arguments do not convert, so no method
          // has to declare it.
          if (code != kInvalidArgument &&
              std::find(codes.begin(), codes.end(), code) == codes.end()) {
            ADD_FAILURE() << method << " rejected with the undeclared code " << code;
          }
          if (auto self = weak.lock()) {
            auto& outcome = self->promises_[i];
            outcome.state = PromiseState::Rejected;
            outcome.code = code;
            outcome.message = message;
            outcome.error = std::move(error);
          }
        });
    // Counting comes before the guard: a resolve followed by a reject leaves the state Resolved
    // with `calls` at 2.
    resolve = [count, r = guarded.first](const Value& v) {
      count();
      r(v);
    };
    reject = [count, r = guarded.second](const std::string& c, const std::string& m, NSErrorPtr e) {
      count();
      r(c, m, std::move(e));
    };
  }

  // The runtime's own serial queue: conversion and the call happen there, as on the device.
  std::weak_ptr<TestRuntime> weak = weak_from_this();
  // Copied, so the queued work does not depend on the declaration still being there when it runs.
  auto invoke = declaration->invoke;
  auto types = declaration->arguments;
  commands_.async([weak, method, types, invoke, arguments = std::move(arguments), resolve, reject] {
    std::vector<ConvertedValue> converted;
    std::string problem;
    // Checked before any conversion: two arguments for a method that declares three give "takes 3
    // arguments".
    if (!arguments.is_array() || arguments.size() != types.size()) {
      problem = method + " takes " + std::to_string(types.size()) + " arguments";
    } else {
      // Stops at the first argument that does not convert, so only that one is named.
      for (std::size_t i = 0; i < types.size() && problem.empty(); ++i) {
        auto value = convertValue(types[i], arguments[i]);
        if (!value) {
          problem = "argument " + std::to_string(i) + " of " + method + " is not a " +
                    propTypeName(types[i]);
        } else {
          converted.push_back(std::move(*value));
        }
      }
    }
    if (!problem.empty()) {
      // The log and the promise entries are kept on the main queue, so the refusal goes back
      // there. `reject` is empty for a method that is not a promise.
      DispatchQueue::main().async([weak, problem, reject] {
        if (auto self = weak.lock()) self->warn(problem);
        if (reject) reject(kInvalidArgument, problem, nullptr);
      });
      return;
    }
    invoke(converted, resolve, reject);
  });
  return index;
}

std::shared_ptr<UIView> TestRuntime::viewForTag(ViewTag tag) const {
  assertMainQueue();
  const ViewEntry* e = entry(tag);
  return e ? e->view : nullptr;
}

std::shared_ptr<UIViewController> TestRuntime::hostViewControllerForView(const UIView& view) const {
  auto root = host_->viewIfLoaded();
  // Asks only for a view that is already loaded, so the question does not create one. Answers null
  // when the view is not in the host's hierarchy.
  return root && view.isDescendantOfView(root.get()) ? host_ : nullptr;
}
