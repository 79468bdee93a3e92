/*
 * Turns a JavaScriptCore value into a Value by walking it depth first, running the script's own
 * toJSON methods and getters on the way. Each public read builds a fresh Walk, whose read()
 * settles scalars itself and hands lists to readList and maps to readMap, both of which call
 * read() again for their members. The shared state is the budget counters, the path of open
 * containers and the caller's exception slot. A false return travels straight up, with the reason
 * left in that slot.
 */
#include "runtime/ScriptValueReader.h"

#include <cmath>
#include <utility>
#include <vector>

#include "runtime/JsString.h"

namespace {

// Null when the property is missing, is not an object or its getter throws; isInstance relies on
// this, taking a null constructor to match nothing.
JSObjectRef objectProperty(JSContextRef context, JSObjectRef object, const char* name) {
  const JsString key(name);
  JSValueRef value = JSObjectGetProperty(context, object, key.get(), nullptr);
  return value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr)
                                                  : nullptr;
}

// UTF-8 of a string of the engine; an unpaired surrogate becomes U+FFFD.
std::string utf8Of(JSStringRef string) {
  const JSChar* units = JSStringGetCharactersPtr(string);
  const std::size_t length = JSStringGetLength(string);
  std::string text;
  // A lower bound: ASCII fits exactly, while other text grows the buffer, since one UTF-16 unit
  // can need three bytes.
  text.reserve(length);
  const auto put = [&text](char32_t c) {
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      text += char(0xC0 | (c >> 6));
      text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += char(0xE0 | (c >> 12));
      text += char(0x80 | ((c >> 6) & 0x3F));
      text += char(0x80 | (c & 0x3F));
    } else {
      text += char(0xF0 | (c >> 18));
      text += char(0x80 | ((c >> 12) & 0x3F));
      text += char(0x80 | ((c >> 6) & 0x3F));
      text += char(0x80 | (c & 0x3F));
    }
  };
  // JavaScript strings are UTF-16, so a code point above U+FFFF arrives as a high and a low
  // surrogate that must be joined before encoding.
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600, written as F0
      // 9F 98 80.
      put(0x10000 + ((unit - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(unit);
    }
  }
  return text;
}

// A number as the JSON text of it would read back: integers as integers, the rest as doubles.
Value numberValue(double number) {
  if (!std::isfinite(number)) return Value(nullptr);
  if (number == std::floor(number)) {
    // The bound is 2^64 and is excluded, because converting a double outside the target's range is
    // undefined. Negative zero passes this test and becomes plain 0.
    if (number >= 0 && number < 18446744073709551616.0) {
      return Value(static_cast<std::uint64_t>(number));
    }
    // -2^63 itself fits a signed 64-bit integer, so this bound is included.
    if (number < 0 && number >= -9223372036854775808.0) {
      return Value(static_cast<std::int64_t>(number));
    }
  }
  // Fractions such as 1.5 and whole numbers beyond both integer ranges, such as 1e20, stay
  // doubles.
  return Value(number);
}

}  // namespace

// One read: its budget and the maps and lists it is inside (for cycles and depth).
struct ScriptValueReader::Walk {
  const ScriptValueReader& reader;
  JSContextRef context;
  const std::string& what;
  // Must point at a null value when the walk starts: the steps below take any non-null value as a
  // failure, and fail() would keep it in place of its own error.
  JSValueRef* exception;
  std::size_t values = 0;
  std::size_t textBytes = 0;
  // Holds ancestors only, not everything visited, so an object that two members share is not
  // mistaken for a cycle.
  std::vector<JSObjectRef> path;

  bool fail(const std::string& problem) {
    JSValueRef text = JSValueMakeString(context, JsString(what + " " + problem).get());
    JSValueRef error = JSObjectCallAsConstructor(context, reader.typeError_, 1, &text, exception);
    // If making the TypeError itself threw, that exception is already in place and is kept.
    if (!*exception) *exception = error;
    return false;
  }
  bool count(std::size_t moreValues, std::size_t moreText) {
    // Compared with what is left rather than by adding first, so a huge request cannot wrap
    // around. With 199,999 values counted one more passes, and the next is refused.
    if (moreValues > kMaxValues - values) {
      return fail("holds more than " + std::to_string(kMaxValues) +
                  " values, more than the bridge carries");
    }
    if (moreText > kMaxTextBytes - textBytes) {
      return fail("holds more than " + std::to_string(kMaxTextBytes >> 20) +
                  " MiB of text, more than the bridge carries");
    }
    values += moreValues;
    textBytes += moreText;
    return true;
  }
  bool isInstance(JSValueRef value, JSObjectRef constructor) const {
    return constructor && JSValueIsInstanceOfConstructor(context, value, constructor, nullptr);
  }

  // Reads `value`, found under `key` of its holder. False on failure (`exception` is set);
  // `omitted` when JSON leaves it out (undefined, a function, a symbol).
  bool read(JSValueRef value, JSValueRef key, Value& out, bool& omitted) {
    omitted = false;
    if (JSValueIsObject(context, value)) {
      JSObjectRef object = JSValueToObject(context, value, exception);
      if (*exception) return false;
      const JsString toJSONName("toJSON");
      JSValueRef toJSON = JSObjectGetProperty(context, object, toJSONName.get(), exception);
      if (*exception) return false;
      if (JSValueIsObject(context, toJSON)) {
        JSObjectRef function = JSValueToObject(context, toJSON, nullptr);
        // toJSON gets the holder's key as its argument and the object as `this`. Its result
        // replaces the value and goes through the steps below, but is not asked for a toJSON of
        // its own.
        if (function && JSObjectIsFunction(context, function)) {
          value = JSObjectCallAsFunction(context, function, object, 1, &key, exception);
          if (*exception) return false;
        }
      }
    }
    // Tested again because toJSON may have returned a primitive, or a boxed one that still needs
    // unwrapping.
    if (JSValueIsObject(context, value)) {
      if (isInstance(value, reader.numberConstructor_)) {
        value = JSValueMakeNumber(context, JSValueToNumber(context, value, exception));
      } else if (isInstance(value, reader.stringConstructor_)) {
        JSStringRef string = JSValueToStringCopy(context, value, exception);
        if (string) value = JSValueMakeString(context, JsString::adopt(string).get());
      } else if (isInstance(value, reader.booleanConstructor_)) {
        // ToBoolean of any object is true: its primitive value is asked for through ToNumber.
        value = JSValueMakeBoolean(context, JSValueToNumber(context, value, exception) != 0);
      } else if (isInstance(value, reader.bigIntConstructor_)) {
        return fail("holds a BigInt, which the bridge cannot carry");
      }
      // Unwrapping can run a valueOf or toString of the script, so one check covers the
      // conversions above.
      if (*exception) return false;
    }
    switch (JSValueGetType(context, value)) {
      case kJSTypeUndefined:
      case kJSTypeSymbol:
        omitted = true;
        return true;
      case kJSTypeNull:
        if (!count(1, 0)) return false;
        out = Value(nullptr);
        return true;
      case kJSTypeBoolean:
        if (!count(1, 0)) return false;
        out = Value(JSValueToBoolean(context, value));
        return true;
      case kJSTypeNumber:
        if (!count(1, 0)) return false;
        out = numberValue(JSValueToNumber(context, value, exception));
        return !*exception;
      case kJSTypeString: {
        JSStringRef string = JSValueToStringCopy(context, value, exception);
        if (!string) return false;
        std::string text = utf8Of(JsString::adopt(string).get());
        // Counted after conversion because the limit is in UTF-8 bytes: "é" is one unit in the
        // engine but costs two.
        if (!count(1, text.size())) return false;
        out = Value(std::move(text));
        return true;
      }
      case kJSTypeBigInt:
        return fail("holds a BigInt, which the bridge cannot carry");
      case kJSTypeObject:
        break;
    }
    JSObjectRef object = JSValueToObject(context, value, exception);
    if (!object) return false;
    // Comes after toJSON, so a function that has one is carried as whatever it returns. An omitted
    // value costs nothing here.
    if (JSObjectIsFunction(context, object)) {
      omitted = true;
      return true;
    }
    for (JSObjectRef holder : path) {
      if (JSValueIsStrictEqual(context, holder, object)) {
        return fail("refers to itself (a cycle), which the bridge cannot carry");
      }
    }
    // The outermost container sees an empty path, so 64 nested levels pass and the 65th is
    // refused. This also bounds the recursion and the cycle scan above.
    if (path.size() >= kMaxDepth) {
      return fail("is nested more than " + std::to_string(kMaxDepth) +
                  " levels deep, more than the bridge carries");
    }
    // A container costs one value besides its members: [1, 2] uses three.
    if (!count(1, 0)) return false;
    path.push_back(object);
    const bool read =
        JSValueIsArray(context, object) ? readList(object, out) : readMap(object, out);
    // Popped on failure too, so the path matches the containers still open.
    path.pop_back();
    return read;
  }

  // Answers 0 both for an empty list and on failure, so callers must check `exception` before
  // using the result.
  std::size_t lengthOf(JSObjectRef object) {
    const JsString lengthName("length");
    JSValueRef length = JSObjectGetProperty(context, object, lengthName.get(), exception);
    if (*exception) return 0;
    const double number = JSValueToNumber(context, length, exception);
    if (*exception || !(number > 0)) return 0;
    // Clamped before the cast, which a huge or infinite length would make undefined. The container
    // is already counted, so at most 199,999 values remain and the clamped figure is sure to be
    // refused.
    return number >= double(kMaxValues) ? kMaxValues + 1 : std::size_t(number);
  }

  bool readList(JSObjectRef list, Value& out) {
    const std::size_t length = lengthOf(list);
    if (*exception) return false;
    // Every element is a value (a hole is null): refused before any is read.
    if (length > kMaxValues - values) return count(length, 0);
    out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
      JSValueRef element = JSObjectGetPropertyAtIndex(context, list, unsigned(i), exception);
      if (*exception) return false;
      // A toJSON in a list receives its index as a string, "0" for the first element, as
      // JSON.stringify passes it.
      JSValueRef key = JSValueMakeString(context, JsString(std::to_string(i)).get());
      Value read;
      bool omitted = false;
      if (!this->read(element, key, read, omitted)) return false;
      // read() did not charge for the omitted element, but the null that takes its place is a
      // value and must be paid for.
      if (omitted && !count(1, 0)) return false;
      elements.push_back(omitted ? Value(nullptr) : std::move(read));
    }
    return true;
  }

  bool readMap(JSObjectRef map, Value& out) {
    JSValueRef argument = map;
    // Calls the function kept by the constructor, so a script that later replaces Object.keys does
    // not change which keys are read.
    JSValueRef keysValue =
        JSObjectCallAsFunction(context, reader.keys_, nullptr, 1, &argument, exception);
    if (*exception) return false;
    JSObjectRef keys = JSValueToObject(context, keysValue, exception);
    if (!keys) return false;
    const std::size_t length = lengthOf(keys);
    if (*exception) return false;
    // count() is certain to fail here; it is called to raise the error before any member is read.
    if (length > kMaxValues - values) return count(length, 0);
    out = Value::object();
    // Object.keys names each key once: the keys go in without the map's search for an equal
    // one, which would make a map of many keys quadratic.
    auto& entries = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
    for (std::size_t i = 0; i < length; ++i) {
      JSValueRef key = JSObjectGetPropertyAtIndex(context, keys, unsigned(i), exception);
      if (*exception) return false;
      JSStringRef keyString = JSValueToStringCopy(context, key, exception);
      if (!keyString) return false;
      const JsString name = JsString::adopt(keyString);
      // May run a getter, which can change the map while the list of keys stays as it was taken.
      JSValueRef member = JSObjectGetProperty(context, map, name.get(), exception);
      if (*exception) return false;
      Value read;
      bool omitted = false;
      if (!this->read(member, key, read, omitted)) return false;
      if (omitted) continue;
      std::string keyText = utf8Of(name.get());
      // Only the keys of members that are kept are charged, and to the text budget alone, as the
      // member has already been counted.
      if (!count(0, keyText.size())) return false;
      entries.emplace_back(std::move(keyText), std::move(read));
    }
    return true;
  }
};

ScriptValueReader::ScriptValueReader(JSGlobalContextRef context, JSObjectRef typeError)
    : context_(context), typeError_(typeError) {
  JSObjectRef global = JSContextGetGlobalObject(context);
  JSObjectRef object = objectProperty(context, global, "Object");
  keys_ = object ? objectProperty(context, object, "keys") : nullptr;
  numberConstructor_ = objectProperty(context, global, "Number");
  stringConstructor_ = objectProperty(context, global, "String");
  booleanConstructor_ = objectProperty(context, global, "Boolean");
  bigIntConstructor_ = objectProperty(context, global, "BigInt");
  for (JSObjectRef kept : {typeError_, keys_, numberConstructor_, stringConstructor_,
                           booleanConstructor_, bigIntConstructor_}) {
    // The collector does not look into this object's fields, so each function is protected for as
    // long as the reader holds it.
    if (kept) JSValueProtect(context_, kept);
  }
}

// Undoes each protect of the constructor, skipping the same nulls. The context must still be alive
// at this point.
ScriptValueReader::~ScriptValueReader() {
  for (JSObjectRef kept : {typeError_, keys_, numberConstructor_, stringConstructor_,
                           booleanConstructor_, bigIntConstructor_}) {
    if (kept) JSValueUnprotect(context_, kept);
  }
}

std::optional<Value> ScriptValueReader::read(JSContextRef context, JSValueRef value,
                                             const std::string& what, JSValueRef* exception) const {
  // Budget and path start afresh for each read, so a toJSON that leads to another read does not
  // disturb this one.
  Walk walk{*this, context, what, exception, 0, 0, {}};
  Value out;
  bool omitted = false;
  JSValueRef key = JSValueMakeString(context, JsString("").get());
  if (!walk.read(value, key, out, omitted)) return std::nullopt;
  // With no holder to be left out of, an undefined, a function or a symbol at the top becomes
  // null; an absent result therefore always means failure.
  return omitted ? Value(nullptr) : out;
}
