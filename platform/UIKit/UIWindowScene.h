#pragma once

#include <memory>
#include <vector>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/UIKit/UIScene.h"

class UIWindow;

// A coordinate space: here only its bounds.
struct UICoordinateSpace {
  CGRect bounds;
};

// A scene that shows windows. It lists the windows whose windowScene it is (held weakly,
// in the order they joined); a window joins and leaves through UIWindow::setWindowScene.
class UIWindowScene : public UIScene {
 public:
  explicit UIWindowScene(const CGRect& bounds);

  UICoordinateSpace coordinateSpace() const { return UICoordinateSpace{bounds_}; }
  std::vector<std::shared_ptr<UIWindow>> windows() const;

 private:
  friend class UIWindow;
  CGRect bounds_;
  std::vector<std::weak_ptr<UIWindow>> windows_;
};
