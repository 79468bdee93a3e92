#include "platform/UIKit/UIScreen.h"

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen(CGRectMake(0, 0, 1920, 1080));
  return screen;
}
