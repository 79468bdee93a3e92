#pragma once

#include <string>

// What executes the script bundle. The runtime works without one (it then reads the
// bundle, logs that nothing runs it and shows an empty root view); a JavaScript engine
// is added by implementing this interface and handing it to RCTScriptRuntime.
class RCTScriptEngine {
 public:
  virtual ~RCTScriptEngine() = default;
  // Evaluates the bundle's source; answers false (after logging why) when it fails.
  virtual bool evaluate(const std::string& source, const std::string& sourceURL) = 0;
  // Starts the registered module `moduleName` in the root view of `rootTag`.
  virtual void runApplication(const std::string& moduleName, const std::string& initialPropsJSON,
                              long long rootTag) = 0;
};
