/*
 * Maps buttons to string literals, which callers need not free.
 */
#include "platform/UIKit/UIPressType.h"

const char* UIPressTypeName(UIPressType type) {
  switch (type) {
    case UIPressType::UpArrow:
      return "upArrow";
    case UIPressType::DownArrow:
      return "downArrow";
    case UIPressType::LeftArrow:
      return "leftArrow";
    case UIPressType::RightArrow:
      return "rightArrow";
    case UIPressType::Select:
      return "select";
    case UIPressType::Menu:
      return "menu";
    case UIPressType::PlayPause:
      return "playPause";
  }
  // Reached only by a value outside the enumerators; sendPress builds a std::string from the
  // result, so it must not be null.
  return "";
}
