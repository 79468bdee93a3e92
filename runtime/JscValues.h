#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "host/ScriptRuntime.h"
#include "platform/core/Value.h"
#include "runtime/JsString.h"

// Moving values between the script and the native side through JavaScriptCore's C API.
class JscValues {
 public:
  // A JSON text of `value`, invalid UTF-8 replaced.
  static std::string dump(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
  }

  static JSValueRef argument(JSContextRef context, std::size_t count, const JSValueRef arguments[],
                             std::size_t index) {
    return index < count ? arguments[index] : JSValueMakeUndefined(context);
  }

  static std::string stringOf(JSContextRef context, JSValueRef value) {
    JSValueRef ignored = nullptr;
    JSStringRef text = JSValueToStringCopy(context, value, &ignored);
    return text ? JsString::adopt(text).utf8() : std::string();
  }

  static JSValueRef makeString(JSContextRef context, const std::string& text) {
    const JsString string(text);
    return JSValueMakeString(context, string.get());
  }

  // The value of a JSON text the native side made (event payloads, command answers).
  static JSValueRef fromJSON(JSContextRef context, const std::string& json) {
    const JsString text(json);
    JSValueRef value = JSValueMakeFromJSONString(context, text.get());
    return value ? value : JSValueMakeNull(context);
  }

  // The view tag a script value names; a number no tag can be (not finite, or beyond the
  // range of tags) names no view rather than being cut down to one that might.
  static ViewTag tagOf(JSContextRef context, JSValueRef value) {
    JSValueRef ignored = nullptr;
    const double tag = JSValueToNumber(context, value, &ignored);
    constexpr double kBeyondTags = 9.2e18;
    if (!std::isfinite(tag) || std::fabs(tag) >= kBeyondTags) {
      return std::numeric_limits<ViewTag>::min();
    }
    return static_cast<ViewTag>(tag);
  }

  // The object property `name` of `object`; null when it is not an object.
  static JSObjectRef objectProperty(JSContextRef context, JSObjectRef object, const char* name) {
    const JsString key(name);
    JSValueRef value = JSObjectGetProperty(context, object, key.get(), nullptr);
    return value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr)
                                                    : nullptr;
  }

  static void setProperty(JSContextRef context, JSObjectRef object, const char* name,
                          JSValueRef value) {
    const JsString key(name);
    JSObjectSetProperty(context, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
  }
};
