#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"

// A registered view manager made for one bridge, with its declarations read once.
struct RCTViewManagerModule {
  RCTViewManagerRegistration registration;
  std::shared_ptr<RCTViewManager> manager;
  std::vector<RCTPropDeclaration> props;
  std::vector<RCTEventDeclaration> events;
  std::vector<RCTMethodDeclaration> methods;

  using List = std::vector<std::unique_ptr<RCTViewManagerModule>>;

  // One module of each registered class, in registration order, its manager attached to
  // `bridge`.
  static List makeRegistered(const std::shared_ptr<RCTBridge>& bridge) {
    List modules;
    for (const auto& registration : RCTRegisteredViewManagers()) {
      auto module = std::make_unique<RCTViewManagerModule>();
      module->registration = registration;
      module->manager = registration.make();
      module->manager->setBridge(bridge);
      module->props = module->manager->propConfig();
      module->events = module->manager->eventConfig();
      module->methods = module->manager->methodsToExport();
      modules.push_back(std::move(module));
    }
    return modules;
  }

  // The module of the element `element`, or null.
  static const RCTViewManagerModule* forElement(const List& modules, const std::string& element) {
    for (const auto& module : modules) {
      if (module->registration.elementName() == element) return module.get();
    }
    return nullptr;
  }
};
