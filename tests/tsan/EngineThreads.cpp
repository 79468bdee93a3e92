// JavaScriptCore on its own: contexts made, a script hot enough for the JIT workers, each
// context released. Without the suppressions the engine's allocator and its workers report
// races among themselves; with them, nothing may be reported.
#include <JavaScriptCore/JavaScript.h>

#include <cstdio>

int main() {
  for (int round = 0; round < 3; ++round) {
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    JSStringRef script = JSStringCreateWithUTF8CString(
        "let total = 0; function f(x) { return x * 2 + 1; }"
        "for (let i = 0; i < 3000000; i++) total += f(i) % 7;"
        "const list = []; for (let i = 0; i < 20000; i++) list.push({a: i, b: String(i)});"
        "total + list.length;");
    JSValueRef value = JSEvaluateScript(context, script, nullptr, nullptr, 1, nullptr);
    std::printf("%.0f\n", JSValueToNumber(context, value, nullptr));
    JSStringRelease(script);
    JSGlobalContextRelease(context);
  }
  return 0;
}
