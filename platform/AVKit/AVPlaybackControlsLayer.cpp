/*
 * Draws the playback controls as one layer, working everything out again at each drawing.
 * drawInContext asks the controller's AVPlaybackControls whether the bar is shown, derives one
 * scale from the layer's size, and hands that scale with a Bar, and a Panel when open, to the
 * drawing functions. Those place shapes and texts from the rectangle's edges and the scaled
 * constants, later fills covering earlier ones. The layer keeps only a weak reference to the
 * controller, so a change in the controls reaches the screen through controlsChanged, which causes
 * a new drawing.
 */
#include "platform/AVKit/AVPlaybackControlsLayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/AVKit/AVPlaybackControlsDrawing.h"
#include "platform/AVKit/AVPlayerViewController.h"

namespace {

// The look, in points of a 1920x1080 screen.
constexpr double kReferenceWidth = 1920;
constexpr double kReferenceHeight = 1080;
constexpr double kBarHeight = 230;
constexpr double kMargin = 96;
constexpr double kTitleSize = 46;
constexpr double kTimeSize = 32;
constexpr double kTrackHeight = 10;
constexpr double kPanelWidth = 1000;
constexpr double kPanelRowHeight = 60;
constexpr double kPanelTextSize = 34;
constexpr double kPanelHeadingSize = 30;

// The alpha below 1 lets the picture under the band show through; the track, panel and cursor
// colours also blend this way.
const UIColor kBand{0.03, 0.03, 0.05, 0.72};
const UIColor kText{0.96, 0.96, 0.96, 1};
const UIColor kDimText{0.72, 0.72, 0.75, 1};
const UIColor kTrack{1, 1, 1, 0.22};
const UIColor kLoaded{1, 1, 1, 0.45};
const UIColor kPlayed{1, 1, 1, 1};
const UIColor kLive{0.86, 0.12, 0.14, 1};
const UIColor kPanel{0.08, 0.08, 0.10, 0.88};
const UIColor kCursor{1, 1, 1, 0.18};

// Taking the smaller ratio keeps the layout within both dimensions: 1280x720 gives 0.667, while
// 1920x800 gives 0.741, from its height.
double scaleOf(const CGRect& rect) {
  return std::min(rect.size.width / kReferenceWidth, rect.size.height / kReferenceHeight);
}

// Negative sizes become zero, so a layer narrower than its margins yields empty boxes, not
// inverted ones. The origin is left as given.
CGRect box(double x, double y, double width, double height) {
  return CGRect{{x, y}, {std::max(0.0, width), std::max(0.0, height)}};
}

// The play state at the start of the title line: two bars while playing (a press pauses),
// a triangle while paused.
void drawPlayState(const CGBitmapContext& context, const CGRect& at, bool playing) {
  const double w = at.size.width;
  const double h = at.size.height;
  if (playing) {
    // The bars span 0.12 to 0.40 and 0.60 to 0.88 of the width, which leaves equal space on both
    // sides.
    AVPlaybackControlsDrawing::fill(context, box(at.origin.x + w * 0.12, at.origin.y, w * 0.28, h),
                                    kText);
    AVPlaybackControlsDrawing::fill(context, box(at.origin.x + w * 0.60, at.origin.y, w * 0.28, h),
                                    kText);
    return;
  }
  AVPlaybackControlsDrawing::triangle(context, at, kText);
}

void drawBar(const CGBitmapContext& context, const CGRect& rect, double s,
             const AVPlaybackControls::Bar& bar) {
  const double height = kBarHeight * s;
  const double top = rect.origin.y + rect.size.height - height;
  const double left = rect.origin.x + kMargin * s;
  // Margins scale with s but the width comes from the layer itself, so a wider layer gets a longer
  // track, not a taller bar.
  const double width = rect.size.width - 2 * kMargin * s;
  AVPlaybackControlsDrawing::fill(context, box(rect.origin.x, top, rect.size.width, height), kBand);

  // Title line: the play state and the title.
  const double titleTop = top + 34 * s;
  const double icon = kTitleSize * 0.8 * s;
  drawPlayState(context, box(left, titleTop + (kTitleSize * s - icon) / 2, icon, icon),
                bar.playing);
  const double titleLeft = left + icon + 28 * s;
  AVPlaybackControlsDrawing::text(
      context, bar.title, box(titleLeft, titleTop, left + width - titleLeft, kTitleSize * 1.4 * s),
      kTitleSize * s, true, kText, AVPlaybackControlsDrawing::Align::Left);

  // The track: loaded ranges above it, the played part above them.
  const double trackTop = top + 128 * s;
  // At least 2 units thick, so the track doesn't fade away in a small layer: a scale of 0.1 would
  // otherwise give 1.
  const double trackHeight = std::max(2.0, kTrackHeight * s);
  AVPlaybackControlsDrawing::fill(context, box(left, trackTop, width, trackHeight), kTrack,
                                  trackHeight / 2);
  for (const auto& [start, end] : bar.loaded) {
    AVPlaybackControlsDrawing::fill(
        context, box(left + start * width, trackTop, (end - start) * width, trackHeight), kLoaded);
  }
  AVPlaybackControlsDrawing::fill(context, box(left, trackTop, bar.progress * width, trackHeight),
                                  kPlayed);
  // The knob is centred on the end of the played part. At progress 0 half of it, 12 at full scale,
  // reaches into the 96 margin.
  const double knob = trackHeight * 2.4;
  AVPlaybackControlsDrawing::fill(context,
                                  box(left + bar.progress * width - knob / 2,
                                      trackTop + trackHeight / 2 - knob / 2, knob, knob),
                                  kPlayed, knob / 2);

  // Times under the track: elapsed at the left; remaining, or the live mark, at the right.
  const double timeTop = trackTop + trackHeight + 18 * s;
  const double timeHeight = kTimeSize * 1.4 * s;
  AVPlaybackControlsDrawing::text(context, AVPlaybackControls::formatTime(bar.elapsed),
                                  box(left, timeTop, width / 2, timeHeight), kTimeSize * s, false,
                                  kText, AVPlaybackControlsDrawing::Align::Left);
  // The live mark takes precedence over a remaining time; with neither, the right side stays
  // blank.
  if (bar.live) {
    const double markWidth = 110 * s;
    const CGRect mark =
        box(left + width - markWidth, timeTop + 2 * s, markWidth, timeHeight - 4 * s);
    AVPlaybackControlsDrawing::fill(context, mark, kLive, 6 * s);
    AVPlaybackControlsDrawing::text(context, "LIVE", mark, kTimeSize * 0.85 * s, true, kText,
                                    AVPlaybackControlsDrawing::Align::Center);
  } else if (bar.remaining) {
    // Rounded up so that a started second still counts: 64.2 s left reads "-1:05", and zero
    // appears only when nothing is left.
    AVPlaybackControlsDrawing::text(
        context, "-" + AVPlaybackControls::formatTime(std::ceil(*bar.remaining)),
        box(left + width / 2, timeTop, width / 2, timeHeight), kTimeSize * s, false, kText,
        AVPlaybackControlsDrawing::Align::Right);
  }
}

void drawPanel(const CGBitmapContext& context, const CGRect& rect, double s,
               const AVPlaybackControls::Panel& panel) {
  // The longest column sets the panel's height, so the columns share one background.
  std::size_t rows = 0;
  for (const auto& column : panel.columns) rows = std::max(rows, column.rows.size());
  const double width = std::min(kPanelWidth * s, rect.size.width - 2 * kMargin * s);
  const double padding = 36 * s;
  const double headingHeight = kPanelHeadingSize * 1.8 * s;
  const double rowHeight = kPanelRowHeight * s;
  const double height = 2 * padding + headingHeight + rows * rowHeight;
  const double left = rect.origin.x + rect.size.width - kMargin * s - width;
  // The panel sits 32 above the bar, but its top never goes closer than 24 to the layer's top. At
  // full scale 5 rows make it 426 high with its top at 392; from 12 rows on, the limit of 24
  // applies.
  const double top = std::max(rect.origin.y + 24 * s,
                              rect.origin.y + rect.size.height - kBarHeight * s - 32 * s - height);
  AVPlaybackControlsDrawing::fill(context, box(left, top, width, height), kPanel, 18 * s);
  // The divisor is at least 1, so a panel without columns doesn't divide by zero.
  const double columnWidth = (width - 2 * padding) / std::max<std::size_t>(1, panel.columns.size());
  for (std::size_t c = 0; c < panel.columns.size(); ++c) {
    const auto& column = panel.columns[c];
    const double x = left + padding + c * columnWidth;
    AVPlaybackControlsDrawing::text(
        context, column.heading, box(x, top + padding, columnWidth, headingHeight),
        kPanelHeadingSize * s, true, kDimText, AVPlaybackControlsDrawing::Align::Left);
    for (std::size_t r = 0; r < column.rows.size(); ++r) {
      const double y = top + padding + headingHeight + r * rowHeight;
      // Filled before the mark and the name so that it lies beneath them. It starts 12 left of the
      // column and ends 24 short of the next, leaving a gap of 12 between neighbouring highlights.
      if (c == panel.cursorColumn && r == panel.cursorRow) {
        AVPlaybackControlsDrawing::fill(
            context, box(x - 12 * s, y, columnWidth - 12 * s, rowHeight), kCursor, 10 * s);
      }
      const auto& row = column.rows[r];
      // The chosen option carries a mark before its name.
      const double markSize = 14 * s;
      if (row.chosen) {
        AVPlaybackControlsDrawing::fill(
            context, box(x + 4 * s, y + rowHeight / 2 - markSize / 2, markSize, markSize), kText);
      }
      // The name starts 36 in whether or not the row is chosen, so names line up, and it ends
      // where the cursor highlight does.
      AVPlaybackControlsDrawing::text(
          context, row.name, box(x + 36 * s, y, columnWidth - 60 * s, rowHeight),
          kPanelTextSize * s, row.chosen, kText, AVPlaybackControlsDrawing::Align::Left);
    }
  }
}

}  // namespace

void AVPlaybackControlsLayer::controlsChanged() {
  // A change of the layer: the compositor draws its place again.
  contentsChanged();
}

// Uses the same scale as the drawing, so the share matches the bar on screen: 230 / 1080, about
// 0.213, at 1920x1080, and less when the width limits the scale. The height check avoids a
// division by zero.
double AVPlaybackControlsLayer::barShare(const CGRect& bounds) {
  if (bounds.size.height <= 0) return 0;
  return std::min(1.0, kBarHeight * scaleOf(bounds) / bounds.size.height);
}

void AVPlaybackControlsLayer::drawInContext(const CGBitmapContext& context,
                                            const CGRect& rect) const {
  CALayer::drawInContext(context, rect);
  // The locked pointer keeps the controller alive until the drawing ends, which the reference to
  // its controls relies on. Once the controller is gone, only the base layer's drawing remains.
  auto controller = controller_.lock();
  if (!controller) return;
  const AVPlaybackControls& controls = controller->playbackControls();
  if (!controls.isBarShown()) return;
  const double s = scaleOf(rect);
  if (s <= 0) return;
  drawBar(context, rect, s, controls.bar());
  // Drawn after the bar, so the panel is on top wherever the two overlap.
  if (controls.isPanelOpen()) drawPanel(context, rect, s, controls.panel());
}
