/*
 * Builds the view that hosts a module, storing the runtime, module name and initial properties it
 * is given, on a white background.
 */
#include "runtime/RCTRootView.h"

#include "runtime/RCTScriptRuntime.h"

RCTRootView::RCTRootView(std::shared_ptr<RCTScriptRuntime> runtime, std::string moduleName,
                         Value initialProperties, const CGRect& frame)
    : UIView(frame),
      runtime_(std::move(runtime)),
      moduleName_(std::move(moduleName)),
      initialProperties_(std::move(initialProperties)) {
  setBackgroundColor(UIColor::whiteColor());
}
