/*
 * Draws shapes and pictures straight into a bitmap context's pixels. The shape calls check their
 * input, open a Canvas over the context's memory for that one call, build a path, set the colour
 * and fill it; the Canvas's end brings Cairo's work into the pixels. Opaque images and
 * whole-picture blending go without Cairo and work on the 32-bit pixels row by row. A fill rule or
 * colour set in one call cannot reach the next, because its Canvas is gone by then.
 */
#include "platform/UIKit/CGContextDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A Cairo surface and drawing state over the context's own memory (Cairo's RGB24 is the
// context's layout: 32 bits a pixel, the top byte unused).
class Canvas {
 public:
  // The surface borrows context.data without copying or freeing it, so the pixels must outlive the
  // Canvas. A failure, such as a row stride Cairo refuses, gives no null pointer but objects in an
  // error state, which usable() reports.
  explicit Canvas(const CGBitmapContext& context)
      : surface_(cairo_image_surface_create_for_data(context.data, CAIRO_FORMAT_RGB24,
                                                     context.width, context.height,
                                                     static_cast<int>(context.bytesPerRow))),
        cairo_(cairo_create(surface_)) {}
  ~Canvas() {
    // The drawing state holds its own reference to the surface, so it goes first; the flush then
    // completes pending drawing into the context's memory.
    cairo_destroy(cairo_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }
  // A copy would release the same two Cairo objects a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* get() const { return cairo_; }
  bool usable() const { return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS; }

 private:
  // Declared before cairo_ because members are initialised in this order and cairo_ is created
  // from it.
  cairo_surface_t* surface_;
  cairo_t* cairo_;
};

bool drawable(const CGBitmapContext& context) {
  return context.data != nullptr && context.width > 0 && context.height > 0;
}

// Adds an outline to the path without filling it, so strokeInside can put two in one path. The
// radius is cut to half the shorter side: 30 on a 100 by 40 box becomes 20, which makes the short
// ends half circles. Zero or less gives square corners.
void roundedRect(cairo_t* cairo, double x, double y, double width, double height, double radius) {
  radius = std::min({radius, width / 2, height / 2});
  if (radius <= 0) {
    cairo_rectangle(cairo, x, y, width, height);
    return;
  }
  constexpr double kQuarter = M_PI / 2;
  // Without a new sub-path, a line would join the first arc to wherever the path last ended. The
  // arcs run clockwise from the top right (y points down), and Cairo links each to the next with a
  // straight side.
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, x + width - radius, y + radius, radius, -kQuarter, 0);
  cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0, kQuarter);
  cairo_arc(cairo, x + radius, y + height - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cairo, x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cairo);
}

void setColor(cairo_t* cairo, const UIColor& color) {
  cairo_set_source_rgba(cairo, std::clamp(color.red, 0.0, 1.0), std::clamp(color.green, 0.0, 1.0),
                        std::clamp(color.blue, 0.0, 1.0), std::clamp(color.alpha, 0.0, 1.0));
}

}  // namespace

void CGContextDrawing::fillRect(const CGBitmapContext& context, const CGRect& rect,
                                const UIColor& color, CGFloat cornerRadius) {
  if (!drawable(context) || color.alpha <= 0 || rect.size.width <= 0 || rect.size.height <= 0)
    return;
  Canvas canvas(context);
  if (!canvas.usable()) return;
  cairo_t* cairo = canvas.get();
  // Edges may fall between pixels: a left edge at 10.5 covers half of column 10, which takes the
  // colour at about half strength.
  roundedRect(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, cornerRadius);
  setColor(cairo, color);
  cairo_fill(cairo);
}

void CGContextDrawing::fillPolygon(const CGBitmapContext& context,
                                   const std::vector<CGPoint>& points, const UIColor& color) {
  if (!drawable(context) || color.alpha <= 0 || points.size() < 3) return;
  Canvas canvas(context);
  if (!canvas.usable()) return;
  cairo_t* cairo = canvas.get();
  cairo_move_to(cairo, points.front().x, points.front().y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo, points[i].x, points[i].y);
  cairo_close_path(cairo);
  setColor(cairo, color);
  cairo_fill(cairo);
}

void CGContextDrawing::strokeInside(const CGBitmapContext& context, const CGRect& rect,
                                    const UIColor& color, CGFloat width, CGFloat cornerRadius) {
  // Written as !(width > 0) so that NaN is refused as well.
  if (!drawable(context) || color.alpha <= 0 || !(width > 0)) return;
  // At half the shorter side the inner edge has shrunk to nothing: a 10 by 4 box with width 3 gets
  // 2 and is filled solid. An empty or negative box brings the width to zero or less and draws
  // nothing.
  width = std::min({width, rect.size.width / 2, rect.size.height / 2});
  if (width <= 0) return;
  Canvas canvas(context);
  if (!canvas.usable()) return;
  cairo_t* cairo = canvas.get();
  // The ring between the outer edge and the edge `width` inside it.
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
  // Both outlines run the same way round, so Cairo's default winding rule would fill the middle
  // too; even-odd leaves it open.
  roundedRect(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, cornerRadius);
  // Taking the width off the radius keeps the ring equally thick round the corners: radius 8 with
  // width 3 gives 5 inside. A border at least as wide as the radius has square inner corners.
  roundedRect(cairo, rect.origin.x + width, rect.origin.y + width, rect.size.width - 2 * width,
              rect.size.height - 2 * width, std::max(0.0, cornerRadius - width));
  setColor(cairo, color);
  cairo_fill(cairo);
}

void CGContextDrawing::drawImage(const CGBitmapContext& context, const CGImage& image,
                                 CGPoint origin) {
  if (!drawable(context) || image.empty()) return;
  const int left = static_cast<int>(std::lround(origin.x));
  const int top = static_cast<int>(std::lround(origin.y));
  // The visible part, in context pixels. An image 100 wide at left -10 on a context 60 wide gives
  // x0 = 0 and x1 = 60, and the copy below starts at the image's column 10.
  const int x0 = std::max(0, left);
  const int y0 = std::max(0, top);
  const int x1 = std::min(context.width, left + image.width);
  const int y1 = std::min(context.height, top + image.height);
  if (x0 >= x1 || y0 >= y1) return;
  if (image.opaque) {
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* from =
          image.pixels.data() + static_cast<std::size_t>(y - top) * image.width + (x0 - left);
      std::copy(from, from + (x1 - x0), context.row(y) + x0);
    }
    return;
  }
  Canvas canvas(context);
  if (!canvas.usable()) return;
  // Cairo only reads the image's pixels.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  // The offset is whole pixels, so each image pixel lands on exactly one context pixel with no
  // smoothing.
  cairo_set_source_surface(canvas.get(), source, left, top);
  cairo_rectangle(canvas.get(), x0, y0, x1 - x0, y1 - y0);
  cairo_fill(canvas.get());
  // Drops only this function's reference; the canvas keeps the source until it is destroyed on
  // return.
  cairo_surface_destroy(source);
}

void CGContextDrawing::blend(const CGBitmapContext& context, int x, int y,
                             const CGBitmapContext& picture, double alpha) {
  // Alpha in 256ths, so that 1 gives 256 and the shift by 8 returns the picture's value exactly.
  // At 0.5, a channel of 200 over 100 becomes (200 * 128 + 100 * 128) >> 8 = 150.
  const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(context.width, x + picture.width);
  const int y1 = std::min(context.height, y + picture.height);
  for (int row = y0; row < y1; ++row) {
    std::uint32_t* to = context.row(row);
    const std::uint32_t* from = picture.row(row - y);
    for (int column = x0; column < x1; ++column) {
      const std::uint32_t d = to[column];
      const std::uint32_t p = from[column - x];
      // Two channels at a time: red and blue, then green (no sum exceeds 32 bits).
      const std::uint32_t rb = (((p & 0xff00ff) * a + (d & 0xff00ff) * (256 - a)) >> 8) & 0xff00ff;
      const std::uint32_t g = (((p & 0x00ff00) * a + (d & 0x00ff00) * (256 - a)) >> 8) & 0x00ff00;
      to[column] = rb | g;
    }
  }
}
