/*
 * Flattens the visible tree into a back-to-front list, then looks from the front for an opaque
 * layer that fills the context, and draws from there on.
 */
#include "platform/UIKit/CARenderer.h"

#include <vector>

namespace {
struct Placed {
  const CALayer* layer;
  CGRect rect;  // in the context's pixels
};

void collect(const CALayer& layer, CGPoint origin, std::vector<Placed>& out) {
  if (layer.isHidden()) return;
  const CGRect frame = layer.frame();
  const CGRect rect{{origin.x + frame.origin.x, origin.y + frame.origin.y}, frame.size};
  out.push_back(Placed{&layer, rect});
  for (const auto& sublayer : layer.sublayers()) collect(*sublayer, rect.origin, out);
}

bool covers(const CGRect& rect, const CGBitmapContext& context) {
  return rect.origin.x <= 0 && rect.origin.y <= 0 &&
         rect.origin.x + rect.size.width >= context.width &&
         rect.origin.y + rect.size.height >= context.height;
}
}  // namespace

void CARenderer::render(const CALayer& root, const CGBitmapContext& context) {
  std::vector<Placed> layers;
  const CGRect rootFrame = root.frame();
  // The negated root origin cancels the root's own offset, which places it at (0, 0).
  collect(root, CGPoint{-rootFrame.origin.x, -rootFrame.origin.y}, layers);
  // `first` ends one past the covering layer, or at 0 when there is none. With [root, A, B] and
  // only A covering, the loop stops at 2, the decrement below gives 1, and A and B are drawn.
  std::size_t first = layers.size();
  while (first > 0) {
    const Placed& placed = layers[first - 1];
    if (placed.layer->isOpaque() && covers(placed.rect, context)) break;
    --first;
  }
  if (first == 0) {
    context.fill(CGRectMake(0, 0, context.width, context.height), 0);
  } else {
    --first;  // the last layer that covers everything: nothing below it shows
  }
  for (std::size_t i = first; i < layers.size(); ++i) {
    layers[i].layer->drawInContext(context, layers[i].rect);
  }
}
