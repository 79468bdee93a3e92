#pragma once

#include <cstdint>

#include "platform/CoreGraphics/CGBitmap.h"
#include "platform/Foundation/NSData.h"

// A bitmap of one colour.
CGBitmap solidBitmap(int width, int height, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);
// The JPEG encoding of `bitmap` (best quality), made with the same codec library the
// platform decodes with, for tests that need JPEG bytes.
NSData jpegData(const CGBitmap& bitmap);
