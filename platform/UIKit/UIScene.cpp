/*
 * A scene's next responder is the shared application, not its delegate.
 */
#include "platform/UIKit/UIScene.h"

#include "platform/UIKit/UIApplication.h"

std::shared_ptr<UIResponder> UIScene::nextResponder() const {
  return UIApplication::sharedApplicationPtr();
}
