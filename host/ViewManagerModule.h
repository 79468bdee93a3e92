#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"

// A registered view manager made for one runtime, with its declarations read once.
struct ViewManagerModule {
  ViewManagerRegistration registration;
  std::shared_ptr<ViewManager> manager;
  std::vector<PropDeclaration> props;
  std::vector<EventDeclaration> events;
  std::vector<MethodDeclaration> methods;

  using List = std::vector<std::unique_ptr<ViewManagerModule>>;

  // One module of each registered class, in registration order, its manager attached to
  // `runtime`.
  static List makeRegistered(const std::shared_ptr<ScriptRuntime>& runtime) {
    List modules;
    for (const auto& registration : registeredViewManagers()) {
      auto module = std::make_unique<ViewManagerModule>();
      module->registration = registration;
      module->manager = registration.make();
      module->manager->setRuntime(runtime);
      module->props = module->manager->propConfig();
      module->events = module->manager->eventConfig();
      module->methods = module->manager->methodsToExport();
      modules.push_back(std::move(module));
    }
    return modules;
  }

  // The module of the element `element`, or null.
  static const ViewManagerModule* forElement(const List& modules, const std::string& element) {
    for (const auto& module : modules) {
      if (module->registration.elementName() == element) return module.get();
    }
    return nullptr;
  }
};
