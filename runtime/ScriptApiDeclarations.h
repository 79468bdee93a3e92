#pragma once

#include <string>
#include <vector>

#include "host/ScriptRuntime.h"

// The TypeScript declarations of the script API (types/kavri.d.ts): the global Kavri with
// its functions, and for every registered view manager its element's properties with their
// types, its events with their payloads, and its command module's commands with their
// arguments, answers and rejection codes. Everything element-specific is read from the view
// managers' own declarations (propConfig, eventConfig, methodsToExport), so the file says
// what the code does; the functions of Kavri are the ones the runtime's prelude defines.
//
// Makes a manager of each registered class to read its declarations; no runtime, engine or
// main queue is needed.
class ScriptApiDeclarations {
 public:
  static std::string print();

  // A registered element as the script meets it: its own properties, then those every
  // element has; its events; its command module's commands.
  struct Element {
    ViewManagerRegistration registration;
    std::vector<PropDeclaration> props;
    std::vector<EventDeclaration> events;
    std::vector<MethodDeclaration> methods;
  };
  static std::vector<Element> elements();
};
