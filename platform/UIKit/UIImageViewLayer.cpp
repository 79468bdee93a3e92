/*
 * Draws an image scaled into its layer and keeps the result, so that repeated draws at one size
 * only copy pixels. The bitmap is first converted to cairo's 32-bit layout, then scaled by cairo
 * according to the content mode. A new image drops both stages; a new mode or size redoes only the
 * scaling.
 */
#include "platform/UIKit/UIImageViewLayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/UIKit/CGContextDrawing.h"
#include "platform/UIKit/NSStringDrawing.h"

namespace {

int side(CGFloat points) {
  // Written as a negated comparison so that NaN also gives 0. Positive sizes are capped, then
  // rounded: 0.4 gives 0 and 99.6 gives 100.
  if (!(points > 0)) return 0;
  return static_cast<int>(std::lround(std::min<CGFloat>(points, NSStringDrawing::kLargestSide)));
}

}  // namespace

void UIImageViewLayer::setImage(std::shared_ptr<const UIImage> image) {
  if (image == image_) return;
  image_ = std::move(image);
  source_.clear();
  source_.shrink_to_fit();
  scaledCurrent_ = false;
  contentsChanged();
}

void UIImageViewLayer::setContentMode(UIViewContentMode mode) {
  if (mode == contentMode_) return;
  contentMode_ = mode;
  // source_ is kept, because the converted pixels do not depend on the mode.
  scaledCurrent_ = false;
  contentsChanged();
}

void UIImageViewLayer::drawContents(const CGBitmapContext& context, const CGRect& rect) const {
  if (!image_) return;
  const CGBitmap& bitmap = image_->bitmap();
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  if (!scaledCurrent_ || scaledSize_ != rect.size) {
    scaledSize_ = rect.size;
    // Set before the early return below, so a size that rounds to zero is remembered too.
    scaledCurrent_ = true;
    ++scaleCount_;
    const int width = side(rect.size.width);
    const int height = side(rect.size.height);
    scaled_ = CGImage{};
    if (width == 0 || height == 0) return;
    if (source_.empty()) {
      source_.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
      for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
          const std::uint8_t* rgb = bitmap.at(x, y);
          // Packs red, green and blue under a full top byte: 255, 128, 0 becomes 0xffff8000.
          source_[static_cast<std::size_t>(y) * bitmap.width + x] =
              0xff000000u | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
        }
      }
    }
    scaled_ = CGImage::make(width, height);
    double sx = double(width) / bitmap.width;
    double sy = double(height) / bitmap.height;
    // For a 400x200 image in 100x100 the factors are 0.25 and 0.5. Fit takes 0.25, giving 100x50
    // with top 25; fill takes 0.5, giving 200x100 with left -50, so the sides are cropped.
    if (contentMode_ == UIViewContentMode::ScaleAspectFit) sx = sy = std::min(sx, sy);
    if (contentMode_ == UIViewContentMode::ScaleAspectFill) sx = sy = std::max(sx, sy);
    const double left = (width - bitmap.width * sx) / 2;
    const double top = (height - bitmap.height * sy) / 2;
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(scaled_.pixels.data()), CAIRO_FORMAT_ARGB32, width,
        height, width * 4);
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(source_.data()), CAIRO_FORMAT_RGB24, bitmap.width,
        bitmap.height, bitmap.width * 4);
    cairo_t* cairo = cairo_create(target);
    // Translating before scaling keeps left and top in target pixels.
    cairo_translate(cairo, left, top);
    cairo_scale(cairo, sx, sy);
    cairo_set_source_surface(cairo, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cairo);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // The edges of the picture stay sharp where it meets the view's background.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo, 0, 0, bitmap.width, bitmap.height);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(source);
    // Cairo must finish writing before the pixels are read directly below. Destroying the surfaces
    // leaves the pixel buffers alone, as the vectors own them.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    // Only a fit with a margin, such as the top of 25 above, leaves transparent pixels.
    scaled_.opaque = contentMode_ != UIViewContentMode::ScaleAspectFit ||
                     (std::lround(left) <= 0 && std::lround(top) <= 0);
    if (scaled_.opaque) {
      // Every pixel is covered, but edge pixels may carry an antialiased alpha.
      for (auto& pixel : scaled_.pixels) pixel |= 0xff000000u;
    }
  }
  CGContextDrawing::drawImage(context, scaled_, rect.origin);
}
