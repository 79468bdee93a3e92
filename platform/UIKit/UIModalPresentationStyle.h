#pragma once

// How a presented view controller covers the screen.
enum class UIModalPresentationStyle {
  Automatic = -2,
  None = -1,
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
  BlurOverFullScreen = 8,
};
