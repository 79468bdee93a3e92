// The runtime's conversion of script values to the declared types, and the element's
// setters and commands with whatever converts: the input is a JSON map from property or
// command name to the script's value (a command's value is its argument list).
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/ScriptRuntime.h"
#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Value input = Value::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr,
                                   /*allow_exceptions=*/false);
  if (input.is_discarded() || !input.is_object()) return 0;
  TestLoop loop;
  TemporaryHome home;
  auto engine = SimulatedEngine::install();
  {
    auto runtime = TestRuntime::make();
    const ViewTag tag = runtime->createView();
    runtime->listenToAll(tag);
    for (const auto& [name, value] : input.items()) {
      for (auto type : {PropType::Boolean, PropType::Float, PropType::Number, PropType::String,
                        PropType::Map, PropType::Array, PropType::Color}) {
        (void)convertValue(type, value);
      }
      if (!runtime->setProperty(tag, name, value) && value.is_array()) {
        Value arguments = value;
        if (!arguments.empty() && arguments[0].is_null()) arguments[0] = tag;
        runtime->sendCommand(name, arguments);
      }
    }
    loop.advance(std::chrono::seconds(5));
    runtime->removeView(tag);
    loop.advance(std::chrono::seconds(5));
  }
  loop.runUntilIdle();
  MediaEngine::setCurrent(nullptr);
  return 0;
}
