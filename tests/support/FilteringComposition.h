#pragma once

#include <memory>
#include <string>

#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreGraphics/CGGeometry.h"

// A video composition that applies the Core Image filter `name` to every frame of
// `renderSize` at 30 frames a second, as the component builds one for a filtered item or
// save: the frame clamped to its extent goes in, the output cropped back to it comes out.
std::shared_ptr<AVVideoComposition> filteringComposition(const std::string& name,
                                                         CGSize renderSize);
