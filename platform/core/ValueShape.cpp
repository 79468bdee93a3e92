/*
 * Builds trees of shapes and walks them recursively to check a value, to print TypeScript, or to
 * gather the named shapes. The factories fill only the members their kind needs; checking and
 * printing switch on kind_ to know which of them to read. Children are held through shared
 * pointers to const, so copying a shape, as named() and collectNamed() do, shares the subtree
 * instead of cloning it. A check hands its path down the recursion, so a problem found deep inside
 * names its place.
 */
#include "platform/core/ValueShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Cuts the JSON after 60 bytes so that a large payload cannot swamp the message; with the dots the
// result is at most 63 bytes.
std::string describe(const Value& value) {
  std::string text = value.dump();
  constexpr std::size_t kLongest = 60;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

std::string at(const std::string& path, const std::string& problem) {
  return path.empty() ? problem : path + ": " + problem;
}

// Dumping the text as a JSON string adds the double quotes and escapes those inside it. The same
// form serves in messages and as a TypeScript literal type.
std::string quoted(const std::string& text) {
  return Value(text).dump();
}

}  // namespace

ValueShape::Field ValueShape::field(std::string key, ValueShape shape, std::string doc) {
  return Field{std::move(key), std::make_shared<const ValueShape>(std::move(shape)), false,
               std::move(doc)};
}

ValueShape::Field ValueShape::optionalField(std::string key, ValueShape shape, std::string doc) {
  return Field{std::move(key), std::make_shared<const ValueShape>(std::move(shape)), true,
               std::move(doc)};
}

ValueShape ValueShape::any() {
  return ValueShape(Kind::Any);
}
ValueShape ValueShape::null() {
  return ValueShape(Kind::Null);
}
ValueShape ValueShape::boolean() {
  return ValueShape(Kind::Boolean);
}
ValueShape ValueShape::number() {
  return ValueShape(Kind::Number);
}
ValueShape ValueShape::integer() {
  return ValueShape(Kind::Integer);
}
ValueShape ValueShape::string() {
  return ValueShape(Kind::String);
}
ValueShape ValueShape::record() {
  return ValueShape(Kind::Record);
}

ValueShape ValueShape::literal(std::string text) {
  ValueShape shape(Kind::Literal);
  shape.text_ = std::move(text);
  return shape;
}

ValueShape ValueShape::object(std::vector<Field> fields) {
  ValueShape shape(Kind::Object);
  shape.fields_ = std::move(fields);
  return shape;
}

ValueShape ValueShape::arrayOf(ValueShape element) {
  ValueShape shape(Kind::Array);
  shape.children_.push_back(std::make_shared<const ValueShape>(std::move(element)));
  return shape;
}

ValueShape ValueShape::oneOf(std::vector<ValueShape> alternatives) {
  ValueShape shape(Kind::Union);
  for (auto& alternative : alternatives) {
    shape.children_.push_back(std::make_shared<const ValueShape>(std::move(alternative)));
  }
  return shape;
}

// Works on a copy, so the original can still be used unnamed or under another name.
ValueShape ValueShape::named(std::string name, std::string doc) const {
  ValueShape shape = *this;
  shape.name_ = std::move(name);
  shape.doc_ = std::move(doc);
  return shape;
}

std::optional<std::string> ValueShape::mismatch(const Value& value) const {
  return mismatchAt(value, "");
}

std::optional<std::string> ValueShape::mismatchAt(const Value& value,
                                                  const std::string& path) const {
  const auto expected = [&](const char* what) {
    return at(path, std::string(what) + " was expected, not " + describe(value));
  };
  switch (kind_) {
    case Kind::Any:
      return std::nullopt;
    case Kind::Null:
      if (!value.is_null()) return expected("null");
      return std::nullopt;
    case Kind::Boolean:
      if (!value.is_boolean()) return expected("a boolean");
      return std::nullopt;
    case Kind::Number:
      if (!value.is_number()) return expected("a number");
      return std::nullopt;
    case Kind::Integer:
      // Tests how the number is stored, not its worth: 2 passes, 2.0 held as a double does not.
      if (!value.is_number_integer()) return expected("an integer");
      return std::nullopt;
    case Kind::String:
      if (!value.is_string()) return expected("a string");
      return std::nullopt;
    case Kind::Literal:
      if (!value.is_string() || value.get<std::string>() != text_) {
        // The temporary string lives until the whole expression ends, so the pointer holds while
        // expected() copies from it.
        return expected(quoted(text_).c_str());
      }
      return std::nullopt;
    case Kind::Record:
      if (!value.is_object()) return expected("a map");
      return std::nullopt;
    case Kind::Object: {
      if (!value.is_object()) return expected("a map");
      // Undeclared keys are looked for before missing ones, so a misspelt key is itself reported:
      // {"durration": 3} against a required "duration" names "durration", not the absent key.
      for (const auto& item : value.items()) {
        // A named key, not a structured binding: clang 14 cannot capture one in a lambda.
        const std::string& key = item.key();
        const auto declared = std::find_if(fields_.begin(), fields_.end(),
                                           [&](const Field& f) { return f.key == key; });
        if (declared == fields_.end()) return at(path, "the key \"" + key + "\" is not declared");
      }
      for (const auto& f : fields_) {
        const std::string inner = path.empty() ? f.key : path + "." + f.key;
        const auto it = value.find(f.key);
        if (it == value.end()) {
          // Optional excuses absence only: a key that is present with null is still checked
          // against its shape.
          if (f.optional) continue;
          return at(inner, "missing");
        }
        if (auto problem = f.shape->mismatchAt(*it, inner)) return problem;
      }
      return std::nullopt;
    }
    case Kind::Array: {
      if (!value.is_array()) return expected("a list");
      // The index follows the list's path without a dot, which gives paths such as tracks[2].id.
      // The first element that fails ends the check.
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (auto problem =
                children_.front()->mismatchAt(value[i], path + "[" + std::to_string(i) + "]")) {
          return problem;
        }
      }
      return std::nullopt;
    }
    case Kind::Union: {
      std::string problems;
      for (const auto& alternative : children_) {
        auto problem = alternative->mismatchAt(value, path);
        if (!problem) return std::nullopt;
        // Failures are gathered because only the end of the loop shows that none fits. For an
        // integer or null at "target", the string "x" gives: no alternative fits: target: an
        // integer was expected, not "x" / target: null was expected, not "x".
        problems += problems.empty() ? *problem : " / " + *problem;
      }
      return "no alternative fits: " + problems;
    }
  }
  return std::nullopt;
}

std::string ValueShape::typeScript(const std::string& indent) const {
  // Stopping at the name keeps a named shape's body out of the types that use it;
  // typeScriptDeclaration() calls typeBody() directly to get past this.
  if (!name_.empty()) return name_;
  return typeBody(indent);
}

std::string ValueShape::typeBody(const std::string& indent) const {
  switch (kind_) {
    case Kind::Any:
      return "unknown";
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return "boolean";
    case Kind::Number:
    case Kind::Integer:
      return "number";
    case Kind::String:
      return "string";
    case Kind::Literal:
      return quoted(text_);
    case Kind::Record:
      return "Record<string, unknown>";
    case Kind::Object: {
      if (fields_.empty()) return "Record<string, never>";
      std::string text = "{\n";
      const std::string inner = indent + "  ";
      for (const auto& f : fields_) {
        if (!f.doc.empty()) text += inner + "/** " + f.doc + " */\n";
        text += inner + f.key + (f.optional ? "?: " : ": ") + f.shape->typeScript(inner) + ";\n";
      }
      return text + indent + "}";
    }
    case Kind::Array: {
      const auto& element = *children_.front();
      const std::string inner = element.typeScript(indent);
      // In TypeScript [] binds tighter than |, so an unnamed union needs the generic form:
      // Array<string | null>, since string | null[] would mean a string or a list of nulls. A
      // named union prints as one word and can take [].
      const bool bare = !element.name_.empty() || element.kind_ != Kind::Union;
      return bare ? inner + "[]" : "Array<" + inner + ">";
    }
    case Kind::Union: {
      std::string text;
      for (const auto& alternative : children_) {
        if (!text.empty()) text += " | ";
        text += alternative->typeScript(indent);
      }
      return text;
    }
  }
  return "unknown";
}

std::string ValueShape::typeScriptDeclaration(const std::string& indent) const {
  std::string text;
  if (!doc_.empty()) text += indent + "/** " + doc_ + " */\n";
  // An object without fields prints as Record<string, never>, which cannot be an interface body,
  // so it is declared as an alias like the other kinds.
  if (kind_ == Kind::Object && !fields_.empty()) {
    return text + indent + "interface " + name_ + " " + typeBody(indent) + "\n";
  }
  return text + indent + "type " + name_ + " = " + typeBody(indent) + ";\n";
}

void ValueShape::collectNamed(std::vector<ValueShape>& into) const {
  // Children go first so that a name is appended after the names it is built from. Unnamed shapes
  // are searched too, though not added themselves.
  for (const auto& f : fields_) f.shape->collectNamed(into);
  for (const auto& child : children_) child->collectNamed(into);
  if (name_.empty()) return;
  // The name alone decides: of two shapes that share one, the first met is kept.
  const bool known = std::any_of(into.begin(), into.end(),
                                 [&](const ValueShape& shape) { return shape.name_ == name_; });
  if (!known) into.push_back(*this);
}
