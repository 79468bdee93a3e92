#pragma once

#include <string>
#include <vector>

// What the declarations of the view managers do not say about the script API and a reader
// needs: each property's unit, default and meaning, each event's meaning, each command's
// argument units, and the few topics that span several of them. The reference page
// (docs/script-reference.md) and the type declarations (types/kavri.d.ts) are both made
// from the declarations with these notes beside them; a test checks that every declared
// property, event and command has its note and that no note names something undeclared.
class ScriptApiNotes {
 public:
  struct Property {
    std::string element;
    std::string name;
    std::string unit;          // "" when the value has none (a flag, a name)
    std::string defaultValue;  // as the script would write it; "absent" for none
    std::string meaning;
  };
  struct Event {
    std::string element;
    std::string name;
    std::string meaning;
  };
  struct Command {
    std::string module;
    std::string name;
    std::string meaning;
    // One per argument after the view tag: "seconds", "milliseconds", ... or "" for none.
    std::vector<std::string> argumentUnits;
  };
  struct Topic {
    std::string title;
    std::string text;  // Markdown paragraphs and tables
  };

  // The element of the notes of the properties every element has (the view's own); an
  // element's own note of such a name comes first.
  static constexpr const char* kEveryElement = "*";

  static const std::vector<Property>& properties();
  static const std::vector<Event>& events();
  static const std::vector<Command>& commands();
  static const std::vector<Topic>& topics();

  static const Property* property(const std::string& element, const std::string& name);
  static const Event* event(const std::string& element, const std::string& name);
  static const Command* command(const std::string& module, const std::string& name);
};
