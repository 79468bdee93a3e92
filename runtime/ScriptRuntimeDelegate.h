#pragma once

#include <optional>

#include "platform/Foundation/NSURL.h"

class ScriptRuntime;

// What the runtime instance asks of the one that starts it.
class ScriptRuntimeDelegate {
 public:
  virtual ~ScriptRuntimeDelegate() = default;
  // Where the script bundle is; absent when there is none.
  virtual std::optional<NSURL> bundleURLForRuntime(ScriptRuntime& runtime) = 0;
};
