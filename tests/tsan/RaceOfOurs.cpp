// A race of our own code under the engine's frames: a native function the script calls on
// the main thread and another thread write the same variable without synchronisation. The
// suppressions must leave it reported.
#include <JavaScriptCore/JavaScript.h>

#include <cstdio>
#include <thread>

namespace {
int shared = 0;

JSValueRef touch(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                 JSValueRef*) {
  shared += 1;
  return JSValueMakeUndefined(context);
}
}  // namespace

int main() {
  JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
  JSStringRef name = JSStringCreateWithUTF8CString("touch");
  JSObjectSetProperty(context, JSContextGetGlobalObject(context), name,
                      JSObjectMakeFunctionWithCallback(context, name, touch), 0, nullptr);
  std::thread other([] { shared += 2; });
  JSStringRef script = JSStringCreateWithUTF8CString("for (let i = 0; i < 1000; i++) touch();");
  JSEvaluateScript(context, script, nullptr, nullptr, 1, nullptr);
  other.join();
  std::printf("%d\n", shared);
  JSStringRelease(script);
  JSStringRelease(name);
  JSGlobalContextRelease(context);
  return 0;
}
