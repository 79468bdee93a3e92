#include "runtime/RootView.h"

#include "runtime/BundleRuntime.h"

RootView::RootView(std::shared_ptr<BundleRuntime> runtime, std::string moduleName,
                   Value initialProperties, const CGRect& frame)
    : UIView(frame),
      runtime_(std::move(runtime)),
      moduleName_(std::move(moduleName)),
      initialProperties_(std::move(initialProperties)) {
  setBackgroundColor(UIColor::whiteColor());
}
