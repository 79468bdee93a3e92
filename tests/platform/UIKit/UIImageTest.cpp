/*
 * Encodes and decodes small bitmaps to check that PNG keeps each byte, that JPEG keeps size and
 * colour within a tolerance, and that unusable input yields an empty result.
 */
#include "platform/UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestImages.h"

namespace {

// Every pixel within `tolerance` of the colour (JPEG is lossy).
bool isSolid(const CGBitmap& bitmap, int r, int g, int b, int tolerance) {
  // Steps by three because a pixel is three consecutive bytes: r, g, b.
  for (std::size_t i = 0; i < bitmap.pixels.size(); i += 3) {
    if (std::abs(bitmap.pixels[i] - r) > tolerance ||
        std::abs(bitmap.pixels[i + 1] - g) > tolerance ||
        std::abs(bitmap.pixels[i + 2] - b) > tolerance) {
      return false;
    }
  }
  return true;
}

TEST(UIImageTest, PngRoundTripIsExact) {
  CGBitmap bitmap = CGBitmap::make(3, 2);
  // 3 x 2 pixels make 18 bytes, and the largest value is 17 * 13 = 221. Nothing wraps, so all
  // bytes differ and a swapped channel or row would show.
  for (std::size_t i = 0; i < bitmap.pixels.size(); ++i)
    bitmap.pixels[i] = static_cast<std::uint8_t>(i * 13);
  auto png = UIImagePNGRepresentation(UIImage(bitmap));
  ASSERT_TRUE(png);
  // Guards the four-byte read below.
  ASSERT_GE(png->size(), 8u);
  EXPECT_EQ((NSData(png->begin(), png->begin() + 4)), (NSData{0x89, 'P', 'N', 'G'}));
  auto decoded = UIImage::imageWithData(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->bitmap(), bitmap);
}

TEST(UIImageTest, JpegDecodesToItsPixels) {
  auto image = UIImage::imageWithData(jpegData(solidBitmap(16, 8, 200, 40, 90)));
  ASSERT_TRUE(image);
  EXPECT_TRUE(CGSizeEqualToSize(image->size(), CGSizeMake(16, 8)));
  EXPECT_TRUE(isSolid(image->bitmap(), 200, 40, 90, 6));
}

TEST(UIImageTest, BytesThatAreNotAnImageGiveNoImage) {
  NSData truncatedPng = *UIImagePNGRepresentation(UIImage(solidBitmap(4, 4, 1, 2, 3)));
  // Keeps the 8-byte signature, the 8-byte chunk header and the width, but cuts before the height,
  // so a signature check alone would accept it.
  truncatedPng.resize(20);
  const NSData cases[] = {{}, {'h', 'e', 'l', 'l', 'o'}, {0xff, 0xd8, 0xff, 0x00}, truncatedPng};
  for (const auto& data : cases) EXPECT_FALSE(UIImage::imageWithData(data)) << data.size();
  EXPECT_FALSE(UIImagePNGRepresentation(UIImage(CGBitmap{})));
}

}  // namespace
