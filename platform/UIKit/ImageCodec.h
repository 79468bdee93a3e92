#pragma once

#include <optional>

#include "platform/CoreGraphics/CGBitmap.h"
#include "platform/Foundation/NSData.h"

// Image decoding and encoding over FFmpeg's codecs (libavcodec, libswscale), opened at the
// first call (ImageCodecLibraries). Safe to call from any thread; every call has its own codec
// context.

// Decodes PNG, JPEG, GIF (first frame), BMP or WebP bytes, recognised by their signature,
// to RGB (alpha is dropped). Absent for anything else, for damaged data and for images
// larger than 16384 pixels on a side.
std::optional<CGBitmap> decodeImage(const NSData& data);

// The PNG encoding of `bitmap`; absent for an empty bitmap.
std::optional<NSData> encodePNG(const CGBitmap& bitmap);
