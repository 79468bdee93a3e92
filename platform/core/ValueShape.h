#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// The declared shape of a Value exchanged with the script: what an event payload, a
// command's answer or a property map holds, key by key. One declaration serves two readers:
// mismatch() checks a value the code built against it (the test runtime does so for every
// payload it hears), and typeScript() prints it for the script API's type declarations.
//
//   using S = ValueShape;
//   S::object({S::field("duration", S::number(), "Seconds."),
//              S::optionalField("title", S::string()),
//              S::field("target", S::oneOf({S::integer(), S::null()}))})
//       .named("LoadPayload");
//
// An object shape lists every key a value may have: a key it does not list is a mismatch, a
// listed key may be missing only when marked optional. A named shape prints as its name and
// is declared once, as an interface (objects) or a type alias (anything else).
class ValueShape {
 public:
  enum class Kind {
    Any,
    Null,
    Boolean,
    Number,
    Integer,
    String,
    Literal,
    Object,
    Record,
    Array,
    Union
  };

  struct Field {
    std::string key;
    std::shared_ptr<const ValueShape> shape;
    bool optional = false;
    std::string doc;  // one line for the declarations; empty for none
  };

  // Object fields: one the value must have, and one it may leave out.
  static Field field(std::string key, ValueShape shape, std::string doc = {});
  static Field optionalField(std::string key, ValueShape shape, std::string doc = {});

  static ValueShape any();
  static ValueShape null();
  static ValueShape boolean();
  static ValueShape number();   // any number
  static ValueShape integer();  // a number without a fractional part, as the code builds it
  static ValueShape string();
  static ValueShape literal(std::string text);  // a string with exactly this text
  static ValueShape object(std::vector<Field> fields);
  static ValueShape record();  // a map with keys of any name and values of any kind
  static ValueShape arrayOf(ValueShape element);
  static ValueShape oneOf(std::vector<ValueShape> alternatives);

  // This shape declared under `name` (with a one-line `doc`).
  ValueShape named(std::string name, std::string doc = {}) const;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const std::string& doc() const { return doc_; }
  const std::vector<Field>& fields() const { return fields_; }

  // Why `value` does not have this shape ("naturalSize.width: a number was expected, not
  // \"x\""), or nothing when it has.
  std::optional<std::string> mismatch(const Value& value) const;

  // The TypeScript type: the name of a named shape, the type itself otherwise. `indent` is
  // the indentation of the line the type starts on (for object types over several lines).
  std::string typeScript(const std::string& indent = "") const;
  // The declaration of a named shape: "interface Name {...}" or "type Name = ...;".
  std::string typeScriptDeclaration(const std::string& indent = "") const;
  // Every named shape this one uses, itself included, inner ones first, each name once.
  void collectNamed(std::vector<ValueShape>& into) const;

 private:
  explicit ValueShape(Kind kind) : kind_(kind) {}
  std::optional<std::string> mismatchAt(const Value& value, const std::string& path) const;
  std::string typeBody(const std::string& indent) const;

  Kind kind_;
  std::string text_;                                         // Literal
  std::vector<Field> fields_;                                // Object
  std::vector<std::shared_ptr<const ValueShape>> children_;  // Array (one), Union
  std::string name_;
  std::string doc_;
};
