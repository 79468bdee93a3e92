#pragma once

#include <memory>
#include <string>

class BundleRuntime;

// What executes the script bundle. The runtime works without one (it then reads the
// bundle, logs that nothing runs it and shows an empty root view); a JavaScript engine
// is added by implementing this interface and handing it to BundleRuntime.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  // The runtime instance that owns this engine, given once when the instance is made.
  virtual void setRuntime(std::weak_ptr<BundleRuntime> /*runtime*/) {}
  // Evaluates the bundle's source; answers false (after logging why) when it fails.
  virtual bool evaluate(const std::string& source, const std::string& sourceURL) = 0;
  // The bundle could not be read (the runtime has logged why): nothing will run.
  virtual void bundleNotLoaded() {}
  // Starts the registered module `moduleName` in the root view of `rootViewTag`.
  virtual void runApplication(const std::string& moduleName, const std::string& initialPropsJSON,
                              long long rootViewTag) = 0;
};
