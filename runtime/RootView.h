#pragma once

#include <memory>
#include <string>

#include "platform/UIKit/UIView.h"
#include "platform/core/Value.h"

class BundleRuntime;

// The view in which the runtime shows one module of the script: the script's screen.
class RootView : public UIView {
 public:
  RootView(std::shared_ptr<BundleRuntime> runtime, std::string moduleName, Value initialProperties,
           const CGRect& frame);

  const std::string& moduleName() const { return moduleName_; }
  const Value& initialProperties() const { return initialProperties_; }
  const std::shared_ptr<BundleRuntime>& runtime() const { return runtime_; }

 private:
  std::shared_ptr<BundleRuntime> runtime_;
  std::string moduleName_;
  Value initialProperties_;
};
