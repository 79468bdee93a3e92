/*
 * Lists a scene's live windows in joining order; expired entries are skipped here and erased in
 * UIWindow::setWindowScene.
 */
#include "platform/UIKit/UIWindowScene.h"

#include "platform/UIKit/UIWindow.h"

UIWindowScene::UIWindowScene(const CGRect& bounds) : bounds_(bounds) {}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
  std::vector<std::shared_ptr<UIWindow>> live;
  for (const auto& weak : windows_) {
    if (auto window = weak.lock()) live.push_back(std::move(window));
  }
  return live;
}
