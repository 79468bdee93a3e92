#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"
#include "host/ViewManagerModule.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/Value.h"

// An in-process script runtime for tests. It does what a script would: creates elements,
// sets their properties with the declared types, listens to their events and sends
// commands; and it records what the script would receive: every event (name, view tag,
// payload) in order, every promise outcome, and every line of the runtime log.
//
// Construct a TestLoop first. Views are made, properties set and callbacks installed at
// once (the test runs on the main queue); commands go through the runtime's own queue and
// then the component's main-queue work item, so they take effect on loop.runUntilIdle().
//
//   auto runtime = TestRuntime::make();
//   ViewTag tag = runtime->createView();             // an "RCTVideo"
//   runtime->listen(tag, "onVideoBuffer");
//   runtime->setProperty(tag, "volume", 0.5);
//   runtime->sendCommand("getCurrentPosition", {tag});  loop.runUntilIdle();
//   runtime->events(); runtime->promises();
class TestRuntime : public ScriptRuntime, public std::enable_shared_from_this<TestRuntime> {
 public:
  struct Event {
    std::string name;
    ViewTag tag;
    Value body;
    bool operator==(const Event&) const = default;
  };
  enum class PromiseState { Pending, Resolved, Rejected };
  struct PromiseOutcome {
    std::string method;
    PromiseState state = PromiseState::Pending;
    Value result;  // resolved value
    std::string code;
    std::string message;
    NSErrorPtr error;
    int calls = 0;  // every call of resolve or reject, settling or not
  };
  struct LogLine {
    LogLevel level;
    std::string message;
  };

  // Makes one manager of every registered view manager class and installs the runtime's
  // log function (the previous one comes back when the runtime is destroyed).
  static std::shared_ptr<TestRuntime> make();
  ~TestRuntime() override;

  // A new element of `element` on the host screen; answers its view tag (1, 2, ...).
  ViewTag createView(const std::string& element = "RCTVideo");
  // The element leaves the screen: removeFromSuperview, then the runtime forgets the tag.
  // The view dies when nothing else holds it.
  void removeView(ViewTag tag);
  std::shared_ptr<UIView> view(ViewTag tag) const { return viewForTag(tag); }
  template <class V>
  std::shared_ptr<V> viewAs(ViewTag tag) const {
    return std::dynamic_pointer_cast<V>(view(tag));
  }

  // Converts `value` to the property's declared type and calls its setter. Answers false
  // (and logs a warning) for an unknown property or a value that does not convert.
  bool setProperty(ViewTag tag, const std::string& name, const Value& value);
  // Installs a recording callback for the event property; false when it is not declared.
  bool listen(ViewTag tag, const std::string& event);
  void listenToAll(ViewTag tag);
  // Removes the callback (the property becomes absent again).
  void stopListening(ViewTag tag, const std::string& event);

  // Calls an exported method of the command module of `element` with the script's
  // arguments (the view tag first). Answers the index of its entry in promises() for a
  // promise method. Nothing runs until the loop does.
  std::optional<std::size_t> sendCommand(const std::string& method, Value arguments,
                                         const std::string& element = "RCTVideo");

  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> takeEvents() { return std::exchange(events_, {}); }
  const std::vector<PromiseOutcome>& promises() const { return promises_; }
  const std::vector<LogLine>& log() const { return log_; }

  std::shared_ptr<ViewManager> manager(const std::string& element = "RCTVideo") const;
  const std::shared_ptr<UIViewController>& hostViewController() const { return host_; }
  const std::shared_ptr<UIWindow>& window() const { return window_; }

  // ScriptRuntime
  std::shared_ptr<UIView> viewForTag(ViewTag tag) const override;
  std::shared_ptr<UIViewController> hostViewControllerForView(const UIView& view) const override;

 private:
  struct ViewEntry {
    std::shared_ptr<UIView> view;
    const ViewManagerModule* module;
  };
  TestRuntime() = default;
  void warn(const std::string& message);
  const ViewEntry* entry(ViewTag tag) const;

  ViewManagerModule::List modules_;
  std::map<ViewTag, ViewEntry> views_;
  ViewTag nextTag_ = 1;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> host_;
  std::vector<Event> events_;
  std::vector<PromiseOutcome> promises_;
  // The runtime's own queue: commands reach the component in the order they were sent.
  SerialQueue commands_{"test.runtime.commands"};
  std::vector<LogLine> log_;
};
