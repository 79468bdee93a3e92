/*
 * Compares two tables in both directions. The first pass walks the declarations, looks up the note
 * for each entry and collects its dotted name; the second walks the notes and looks their dotted
 * names up in what the first collected. The order matters: until the first pass ends, the sets are
 * incomplete and valid notes would look undeclared.
 */
#include "runtime/ScriptApiNotes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/ScriptRuntime.h"
#include "runtime/ElementViewProperties.h"
#include "runtime/ScriptApiDeclarations.h"

// The notes and the declarations cannot drift apart: every declared property, event and
// command has its note (a command one unit per argument after the view tag), and every note
// names something declared.
TEST(ScriptApiNotes, EveryDeclarationHasItsNoteAndEveryNoteADeclaration) {
  // Keys are "element.name" for properties and events but "module.name" for commands.
  std::set<std::string> properties, events, commands;
  for (const auto& declared : ScriptApiDeclarations::elements()) {
    const std::string element = declared.registration.elementName();
    const std::string module = declared.registration.commandModuleName();
    for (const auto& prop : declared.props) {
      properties.insert(element + "." + prop.name);
      const auto* note = ScriptApiNotes::property(element, prop.name);
      // Fatal, unlike the checks after it, because they dereference the note.
      ASSERT_NE(note, nullptr) << "no note for the property " << element << "." << prop.name;
      EXPECT_FALSE(note->defaultValue.empty()) << prop.name;
      EXPECT_FALSE(note->meaning.empty()) << prop.name;
    }
    for (const auto& event : declared.events) {
      events.insert(element + "." + event.name);
      const auto* note = ScriptApiNotes::event(element, event.name);
      ASSERT_NE(note, nullptr) << "no note for the event " << element << "." << event.name;
      EXPECT_FALSE(note->meaning.empty()) << event.name;
    }
    for (const auto& method : declared.methods) {
      commands.insert(module + "." + method.name);
      const auto* note = ScriptApiNotes::command(module, method.name);
      ASSERT_NE(note, nullptr) << "no note for the command " << module << "." << method.name;
      // The view tag has no unit: a command with two arguments, the tag and one more, needs one
      // unit.
      EXPECT_EQ(note->argumentUnits.size() + 1, method.arguments.size()) << method.name;
    }
  }
  // An empty declaration list would let the loops above pass without checking anything.
  EXPECT_FALSE(properties.empty());
  for (const auto& note : ScriptApiNotes::properties()) {
    // These notes belong to no single element, so they are looked up in the shared property table
    // and skip the per-element set.
    if (note.element == ScriptApiNotes::kEveryElement) {
      EXPECT_NE(ElementViewProperties::find(note.name), nullptr)
          << "a note for the undeclared property every element has: " << note.name;
      continue;
    }
    EXPECT_TRUE(properties.contains(note.element + "." + note.name))
        << "a note for the undeclared property " << note.element << "." << note.name;
  }
  for (const auto& note : ScriptApiNotes::events()) {
    EXPECT_TRUE(events.contains(note.element + "." + note.name))
        << "a note for the undeclared event " << note.element << "." << note.name;
  }
  for (const auto& note : ScriptApiNotes::commands()) {
    EXPECT_TRUE(commands.contains(note.module + "." + note.name))
        << "a note for the undeclared command " << note.module << "." << note.name;
  }
}
