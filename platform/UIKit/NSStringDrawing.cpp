/*
 * Lays out text with Pango and either draws it into a new image or only measures it. Both entry
 * points build a TextLayout from the same attributes, so wrapping, font and alignment are set in
 * one place. Drawing goes directly into the image's own pixels: first the background, then the
 * text at a vertical offset taken from the layout's measured height. The Cairo objects are
 * released before the image is returned, since they point into its memory.
 */
#include "platform/UIKit/NSStringDrawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace {

// The two heaviest names do not match across the libraries: Pango's ULTRABOLD (800) lies below its
// HEAVY (900), so Heavy maps to the first and Black to the second. A value outside the enumeration
// falls through to normal.
PangoWeight pangoWeight(UIFontWeight weight) {
  switch (weight) {
    case UIFontWeight::UltraLight:
      return PANGO_WEIGHT_ULTRALIGHT;
    case UIFontWeight::Thin:
      return PANGO_WEIGHT_THIN;
    case UIFontWeight::Light:
      return PANGO_WEIGHT_LIGHT;
    case UIFontWeight::Regular:
      return PANGO_WEIGHT_NORMAL;
    case UIFontWeight::Medium:
      return PANGO_WEIGHT_MEDIUM;
    case UIFontWeight::Semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case UIFontWeight::Bold:
      return PANGO_WEIGHT_BOLD;
    case UIFontWeight::Heavy:
      return PANGO_WEIGHT_ULTRABOLD;
    case UIFontWeight::Black:
      return PANGO_WEIGHT_HEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

// Turns a length into whole pixels from 0 to kLargestSide. The negated test sends NaN to 0 along
// with negative lengths, and the limit is applied before rounding, so a huge length cannot
// overflow the int: 5000 gives 4096, 0.4 gives 0.
int side(CGFloat points) {
  if (!(points > 0)) return 0;
  return static_cast<int>(std::lround(std::min<CGFloat>(points, NSStringDrawing::kLargestSide)));
}

// A layout of the text on `cairo` within `width` pixels (0: no wrapping) and `height` pixels
// (0: no limit but the number of lines).
class TextLayout {
 public:
  TextLayout(cairo_t* cairo, const std::string& text, const NSStringDrawingAttributes& attributes,
             int width, int height)
      : layout_(pango_cairo_create_layout(cairo)) {
    // Pango requires valid UTF-8. The repaired text is a new allocation, which can be freed at
    // once because the layout keeps its own copy.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout_, valid, -1);
    g_free(valid);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "DejaVu Sans,sans-serif");
    pango_font_description_set_weight(font, pangoWeight(attributes.font.weight));
    const double size = std::clamp(attributes.font.pointSize, 1.0, 2048.0);
    // An absolute size is in device units and does not depend on a screen resolution, so a 12
    // point font is 12 pixels here, matching one pixel a point. Pango counts in units of
    // 1/PANGO_SCALE pixel.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
    // Wrapping and the ellipsis both need a width to work against; with 0, only the text's own
    // paragraph breaks start new lines.
    if (width > 0) {
      pango_layout_set_width(layout_, width * PANGO_SCALE);
      pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
      // A negative height is a number of lines; a positive one a height to fill.
      if (attributes.numberOfLines > 0) {
        pango_layout_set_height(layout_, -attributes.numberOfLines);
      } else if (height > 0) {
        pango_layout_set_height(layout_, height * PANGO_SCALE);
      }
    }
    switch (attributes.alignment) {
      case NSTextAlignment::Center:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
        break;
      case NSTextAlignment::Right:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
        break;
      case NSTextAlignment::Justified:
        pango_layout_set_justify(layout_, TRUE);
        break;
      case NSTextAlignment::Left:
      case NSTextAlignment::Natural:
        break;
    }
  }
  // The layout is a GObject and this class holds one reference to it, which is why copying is
  // deleted.
  ~TextLayout() { g_object_unref(layout_); }
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  PangoLayout* get() const { return layout_; }
  CGSize size() const {
    int width = 0;
    int height = 0;
    // The logical size, made of line heights and advances rather than inked pixels, so texts in
    // the same font line up whatever letters they contain.
    pango_layout_get_pixel_size(layout_, &width, &height);
    return CGSizeMake(width, height);
  }

 private:
  PangoLayout* layout_;
};

}  // namespace

CGImage NSStringDrawing::imageOfText(const std::string& text,
                                     const NSStringDrawingAttributes& attributes, CGSize size,
                                     const std::optional<UIColor>& background) {
  const int width = side(size.width);
  const int height = side(size.height);
  // A side that rounds to 0 yields the empty image, which CGContextDrawing::drawImage skips.
  if (width == 0 || height == 0) return CGImage{};
  CGImage image = CGImage::make(width, height);
  // The surface writes into image.pixels, so that storage must not be reallocated until the
  // surface is destroyed below.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, width, height,
      width * 4);
  cairo_t* cairo = cairo_create(surface);
  if (background && background->alpha > 0) {
    const UIColor& b = *background;
    cairo_set_source_rgba(cairo, std::clamp(b.red, 0.0, 1.0), std::clamp(b.green, 0.0, 1.0),
                          std::clamp(b.blue, 0.0, 1.0), std::clamp(b.alpha, 0.0, 1.0));
    cairo_paint(cairo);
    // Text blended over a fully opaque background leaves every pixel opaque, so drawImage may copy
    // the rows instead of blending them.
    image.opaque = b.alpha >= 1;
  }
  if (!text.empty() && attributes.color.alpha > 0) {
    TextLayout layout(cairo, text, attributes, width, height);
    const CGSize used = layout.size();
    // Centres the lines on a whole pixel: a height of 40 with 15 used gives floor(12.5) = 12. Text
    // taller than the image starts at 0, so its beginning stays visible and its end is cut off.
    const double top = std::max(0.0, std::floor((height - used.height) / 2));
    const UIColor& c = attributes.color;
    cairo_set_source_rgba(cairo, std::clamp(c.red, 0.0, 1.0), std::clamp(c.green, 0.0, 1.0),
                          std::clamp(c.blue, 0.0, 1.0), std::clamp(c.alpha, 0.0, 1.0));
    // Pango takes the current point as the layout's top-left corner, not as the baseline.
    cairo_move_to(cairo, 0, top);
    pango_cairo_show_layout(cairo, layout.get());
  }
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return image;
}

CGSize NSStringDrawing::sizeOfText(const std::string& text,
                                   const NSStringDrawingAttributes& attributes, CGFloat width) {
  // Nothing is drawn here; the one-pixel surface exists only because Pango makes its layout from a
  // Cairo state.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cairo = cairo_create(surface);
  CGSize size;
  {
    // side() turns a zero, negative or NaN width into 0, meaning no wrapping. The inner block ends
    // the layout before the Cairo objects it was made from.
    TextLayout layout(cairo, text, attributes, side(width), 0);
    size = layout.size();
  }
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
  return size;
}
