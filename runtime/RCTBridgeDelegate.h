#pragma once

#include <optional>

#include "platform/Foundation/NSURL.h"

class RCTBridge;

// What the runtime instance asks of the one that starts it.
class RCTBridgeDelegate {
 public:
  virtual ~RCTBridgeDelegate() = default;
  // Where the script bundle is; absent when there is none.
  virtual std::optional<NSURL> sourceURLForBridge(RCTBridge& bridge) = 0;
};
