#pragma once

#include <string>

// How video is fitted into a layer's bounds, named by the same strings as on the device.
using AVLayerVideoGravity = std::string;

// Fit inside the bounds, keeping the aspect ratio (the default).
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspect =
    "AVLayerVideoGravityResizeAspect";
// Fill the bounds, keeping the aspect ratio (the picture may be cropped).
inline const AVLayerVideoGravity AVLayerVideoGravityResizeAspectFill =
    "AVLayerVideoGravityResizeAspectFill";
// Stretch to the bounds.
inline const AVLayerVideoGravity AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

// True for the three gravities above.
inline bool AVLayerVideoGravityIsKnown(const AVLayerVideoGravity& gravity) {
  return gravity == AVLayerVideoGravityResizeAspect ||
         gravity == AVLayerVideoGravityResizeAspectFill || gravity == AVLayerVideoGravityResize;
}
