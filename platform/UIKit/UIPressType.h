#pragma once

#include <optional>
#include <string>

// The buttons of the television's remote.
enum class UIPressType { UpArrow, DownArrow, LeftArrow, RightArrow, Select, Menu, PlayPause };

// The button's name as the script hears it: "upArrow", "downArrow", "leftArrow",
// "rightArrow", "select", "menu", "playPause".
const char* UIPressTypeName(UIPressType type);
