/*
 * Holds the single main screen's size and scale, posting one shared notification after either
 * really changes.
 */
#include "platform/UIKit/UIScreen.h"

#include "platform/core/NotificationCenter.h"

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen(kTelevisionBounds);
  return screen;
}

void UIScreen::setBounds(const CGRect& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  NotificationCenter::defaultCenter().post(UIScreenModeDidChangeNotification, nullptr);
}

void UIScreen::setScale(CGFloat scale) {
  // Written as a negation so that NaN is refused along with zero and negatives.
  if (!(scale > 0) || scale == scale_) return;
  scale_ = scale;
  NotificationCenter::defaultCenter().post(UIScreenModeDidChangeNotification, nullptr);
}
