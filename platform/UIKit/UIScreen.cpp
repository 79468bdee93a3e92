/*
 * Creates the one main screen on first use, with the television's bounds.
 */
#include "platform/UIKit/UIScreen.h"

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen(kTelevisionBounds);
  return screen;
}
