#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JscEngine.h"

class JscHarnessNoBundle : public ScriptRuntimeDelegate {
 public:
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override { return std::nullopt; }
};

// A runtime with the JavaScript engine on the virtual clock. The console and the finish
// status are recorded; run() evaluates a script that registers the module "Test", starts
// it and drives the clock until the application finishes or nothing is left to run.
// Background jobs run shuffled by `backgroundSeed`, as worker threads may run them: no
// test here may rely on their order. One at a time: it owns the test loop.
class JscHarness {
 public:
  explicit JscHarness(std::uint64_t backgroundSeed = 20261215) {
    loop.shuffleBackground(backgroundSeed);
    auto engine = std::make_unique<JscEngine>(
        [this](ConsoleLevel level, const std::string& text) {
          const char* prefix = level == ConsoleLevel::Log    ? ""
                               : level == ConsoleLevel::Warn ? "W: "
                                                             : "E: ";
          console.push_back(prefix + text);
        },
        [this](int status) { finished.push_back(status); });
    this->engine = engine.get();
    runtime = BundleRuntime::make(delegate, std::move(engine));
    rootViewTag = runtime->registerRootView(controller->view(), controller);
    console.clear();  // the runtime's note that it has no bundle (none is needed here)
  }

  // The body runs in the start function: `props` and `rootViewTag` are its arguments.
  // The body is on line 2 of test.js.
  bool start(const std::string& body, const std::string& sourceURL = "test.js",
             const std::string& trailer = "") {
    const std::string source =
        "Kavri.registerApp('Test', (props, rootViewTag) => {\n" + body + "\n});\n" + trailer;
    if (!engine->evaluate(source, sourceURL)) return false;
    engine->runApplication("Test", "{}", rootViewTag);
    return true;
  }

  void run(const std::string& body, const std::string& sourceURL = "test.js",
           const std::string& trailer = "") {
    if (!start(body, sourceURL, trailer)) return;
    loop.runUntilIdle();
    while (!engine->exitStatus()) {
      const auto next = loop.nextJobTime();
      if (!next) break;
      loop.advance(*next - loop.now());
    }
  }

  TestLoop loop;
  std::shared_ptr<JscHarnessNoBundle> delegate = std::make_shared<JscHarnessNoBundle>();
  std::shared_ptr<UIViewController> controller = std::make_shared<UIViewController>();
  std::shared_ptr<BundleRuntime> runtime;
  JscEngine* engine = nullptr;
  ViewTag rootViewTag = 0;
  std::vector<std::string> console;
  std::vector<int> finished;
};

using Harness = JscHarness;
