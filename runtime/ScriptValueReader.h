#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/core/Value.h"

// Reads a script value as the runtime's Value, as JSON.stringify would see it: `toJSON` is
// called, boxed numbers, strings and booleans are unwrapped, numbers that are not finite
// become null, `undefined`, functions and symbols are left out of maps and become null in
// lists, a map's keys are its own enumerable ones (Object.keys) in their order.
//
// The bridge carries only values of a bounded size: at most kMaxDepth levels of maps and
// lists, kMaxValues values in all (a sub-object the value refers to twice counts twice, as
// it is carried twice) and kMaxTextBytes of strings and keys (UTF-8). Over a limit, and for
// a cycle or a BigInt, the read stops at once with a TypeError that names what was read
// and the limit. Nothing here recurses deeper than kMaxDepth, whatever the script gives.
//
// Made once per context, before the script runs (it keeps the language's own Object.keys
// and boxing constructors, which the script may replace later). Main queue only.
class ScriptValueReader {
 public:
  static constexpr std::size_t kMaxDepth = 64;
  static constexpr std::size_t kMaxValues = 200'000;
  static constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;

  // `typeError`: the constructor the reader's errors are made with.
  ScriptValueReader(JSGlobalContextRef context, JSObjectRef typeError);
  ~ScriptValueReader();
  ScriptValueReader(const ScriptValueReader&) = delete;
  ScriptValueReader& operator=(const ScriptValueReader&) = delete;

  // `what` names the value in an error ("the value of property \"src\""). Absent when the
  // read failed: `exception` then holds the error (the reader's TypeError, or what the
  // script's own toJSON or getter threw).
  std::optional<Value> read(JSContextRef context, JSValueRef value, const std::string& what,
                            JSValueRef* exception) const;

 private:
  struct Walk;

  JSGlobalContextRef context_;
  JSObjectRef typeError_;
  JSObjectRef keys_ = nullptr;
  JSObjectRef numberConstructor_ = nullptr;
  JSObjectRef stringConstructor_ = nullptr;
  JSObjectRef booleanConstructor_ = nullptr;
  JSObjectRef bigIntConstructor_ = nullptr;
};
