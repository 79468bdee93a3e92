#include "runtime/ScriptValueReader.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/JsString.h"

namespace {

// A bare context: the script makes a value, the reader reads it.
class ScriptValueReaderTest : public testing::Test {
 protected:
  ScriptValueReaderTest() {
    JSObjectRef global = JSContextGetGlobalObject(context_);
    JSValueRef typeError =
        JSObjectGetProperty(context_, global, JsString("TypeError").get(), nullptr);
    reader_.emplace(context_, JSValueToObject(context_, typeError, nullptr));
  }
  ~ScriptValueReaderTest() override {
    reader_.reset();
    JSGlobalContextRelease(context_);
  }

  JSValueRef evaluate(const std::string& script) {
    JSValueRef exception = nullptr;
    JSValueRef value =
        JSEvaluateScript(context_, JsString(script).get(), nullptr, nullptr, 1, &exception);
    EXPECT_EQ(exception, nullptr) << script;
    return value;
  }
  std::string text(JSValueRef value) {
    JSStringRef string = JSValueToStringCopy(context_, value, nullptr);
    return JsString::adopt(string).utf8();
  }
  // The value's JSON as the reader has it, or "throws " and the error it threw.
  std::string read(const std::string& script) {
    JSValueRef exception = nullptr;
    const auto value = reader_->read(context_, evaluate(script), "the value", &exception);
    if (!value) return "throws " + (exception ? text(exception) : std::string("nothing"));
    EXPECT_EQ(exception, nullptr);
    return value->dump();
  }
  // The same value through the language's own JSON, as the bridge read it before.
  std::string stringified(const std::string& script) {
    JSValueRef exception = nullptr;
    JSStringRef json = JSValueCreateJSONString(context_, evaluate(script), 0, &exception);
    if (!json) return "null";
    return Value::parse(JsString::adopt(json).utf8()).dump();
  }

  JSGlobalContextRef context_ = JSGlobalContextCreate(nullptr);
  std::optional<ScriptValueReader> reader_;
};

TEST_F(ScriptValueReaderTest, ReadsWhatTheLanguagesJsonReads) {
  const char* values[] = {
      "({a: 1, b: [true, null, 'x'], c: undefined, d: () => 1, e: Symbol('s')})",
      "[undefined, () => 1, Symbol('s'), , 4]",
      "({n: NaN, i: -Infinity, f: 1.5, neg: -3, zero: -0, big: 1e300, large: 2 ** 52})",
      "new Date(0)",
      "({when: {toJSON(key) { return 'key ' + key; }}})",
      "({x: new Number(2), s: new String('t'), b: new Boolean(false), t: new Boolean(true)})",
      "Object.create({inherited: 1}, {own: {value: 2, enumerable: true}, hidden: {value: 3}})",
      "({uri: 'https://example.com/é', headers: [{key: 'K', value: 'V'}], 10: 'ten', 2: 'two'})",
      "'text'",
      "7",
      "undefined",
      "(function f() {})",
      "({get computed() { return [1, 2]; }})",
  };
  for (const char* script : values) {
    SCOPED_TRACE(script);
    EXPECT_EQ(read(script), stringified(script));
  }
  // Integers stay integers, the rest doubles; a large integer keeps its exact value (its
  // shortest JSON text, 4611686018427388000, read back as another).
  EXPECT_EQ(read("[1, -1, 1.5, 2 ** 62]"), "[1,-1,1.5,4611686018427387904]");
  // An unpaired surrogate cannot be UTF-8: it becomes the replacement character.
  EXPECT_EQ(read("'a\\ud800b'"),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

TEST_F(ScriptValueReaderTest, RefusesWhatTheBridgeCannotCarryWithATypeError) {
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      // 65 levels, and 10,000: the read stops at the limit, whatever the depth.
      {"(() => { let v = 1; for (let i = 0; i < 65; i++) v = [v]; return v; })()",
       "throws TypeError: the value is nested more than 64 levels deep, more than the bridge "
       "carries"},
      {"(() => { let v = {}; for (let i = 0; i < 10000; i++) v = {v}; return v; })()",
       "throws TypeError: the value is nested more than 64 levels deep, more than the bridge "
       "carries"},
      // 22 levels of a map holding the one below twice: 4 million values once copied out.
      {"(() => { let v = {}; for (let i = 0; i < 22; i++) v = {a: v, b: v}; return v; })()",
       "throws TypeError: the value holds more than 200000 values, more than the bridge "
       "carries"},
      // A list of a billion holes is refused before any is read.
      {"new Array(1e9)",
       "throws TypeError: the value holds more than 200000 values, more than the bridge "
       "carries"},
      {"['x'.repeat(9 << 20), 'y'.repeat(8 << 20)]",
       "throws TypeError: the value holds more than 16 MiB of text, more than the bridge "
       "carries"},
      {"(() => { const o = {list: []}; o.list.push(o); return o; })()",
       "throws TypeError: the value refers to itself (a cycle), which the bridge cannot carry"},
      {"({n: 1n})", "throws TypeError: the value holds a BigInt, which the bridge cannot carry"},
      // The script's own errors reach it unchanged.
      {"({toJSON() { throw new RangeError('no JSON'); }})", "throws RangeError: no JSON"},
      {"({get x() { throw new Error('getter'); }})", "throws Error: getter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(read(c.script), c.expected);
  }
}

TEST_F(ScriptValueReaderTest, CarriesValuesUpToItsLimits) {
  // 64 levels, a shared sub-object read twice, 100,000 keys (read in linear time: the keys
  // go in without a search each).
  EXPECT_EQ(read("(() => { let v = 1; for (let i = 0; i < 64; i++) v = [v]; return v; })()").size(),
            1 + 2 * 64);
  EXPECT_EQ(read("(() => { const shared = {x: 1}; return {a: shared, b: shared}; })()"),
            R"({"a":{"x":1},"b":{"x":1}})");
  JSValueRef exception = nullptr;
  const auto many = reader_->read(
      context_,
      evaluate("(() => { const o = {}; for (let i = 0; i < 100000; i++) o['k' + i] = i; "
               "return o; })()"),
      "the value", &exception);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->size(), 100000U);
  EXPECT_EQ((*many)["k99999"], 99999);
}

}  // namespace
