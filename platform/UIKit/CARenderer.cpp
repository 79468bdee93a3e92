#include "platform/UIKit/CARenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/UIKit/CGContextDrawing.h"

namespace {

using PixelBox = CGBitmapContext::PixelBox;

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  PixelBox box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
               std::min(a.y1, b.y1)};
  if (box.empty()) return PixelBox{};
  return box;
}

PixelBox unite(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return PixelBox{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                  std::max(a.y1, b.y1)};
}

bool contains(const PixelBox& outer, const PixelBox& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
         outer.y1 >= inner.y1;
}

bool operator==(const PixelBox& a, const PixelBox& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The part `box` of `context`, as a context of its own (sharing the pixels).
CGBitmapContext part(const CGBitmapContext& context, const PixelBox& box) {
  return CGBitmapContext{context.data + static_cast<std::size_t>(box.y0) * context.bytesPerRow +
                             static_cast<std::size_t>(box.x0) * 4,
                         box.x1 - box.x0, box.y1 - box.y0, context.bytesPerRow};
}

// The pixels a rectangle of the screen covers (not clipped to any context).
PixelBox boxOf(const CGRect& rect) {
  auto at = [](double v) {
    return static_cast<int>(std::lround(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0));
  };
  const PixelBox box{at(rect.origin.x), at(rect.origin.y), at(rect.origin.x + rect.size.width),
                     at(rect.origin.y + rect.size.height)};
  return box.empty() ? PixelBox{} : box;
}

CGRect offset(const CGRect& rect, CGPoint origin) {
  return CGRect{{origin.x + rect.origin.x, origin.y + rect.origin.y}, rect.size};
}

bool shows(const CALayer& layer) {
  return !layer.isHidden() && layer.opacity() > 0;
}

// One walk over the tree in drawing order: where each visible layer is, and which one last
// covers the whole box to draw (nothing below it needs drawing).
struct Walk {
  struct Entry {
    const CALayer* layer;
    CGRect rect;        // in the screen's pixels
    PixelBox clip;      // where it may draw
    float opacity;      // with its superlayers'
    std::size_t end;    // the entry after its sublayers' entries
  };
  std::vector<Entry> entries;

  void visit(const CALayer& layer, CGPoint origin, const PixelBox& clip, float opacity) {
    if (!shows(layer)) return;
    const CGRect rect = offset(layer.frame(), origin);
    opacity *= layer.opacity();
    const std::size_t index = entries.size();
    entries.push_back(Entry{&layer, rect, clip, opacity, 0});
    const PixelBox inner = layer.masksToBounds() ? intersect(clip, boxOf(rect)) : clip;
    if (!inner.empty()) {
      for (const auto& sublayer : layer.sublayersInDrawingOrder())
        visit(*sublayer, rect.origin, inner, opacity);
    }
    entries[index].end = entries.size();
  }
};

// Draws the tree into `context` (the box `area` of the screen) in the walk's order, from the
// entry `first` on: entries before it are covered.
class Painter {
 public:
  Painter(const Walk& walk, std::size_t first, const PixelBox& area)
      : walk_(walk), first_(first), area_(area) {}

  void paint(const CGBitmapContext& screen) {
    std::size_t index = 0;
    while (index < walk_.entries.size()) index = paintFrom(index, screen, area_);
  }

 private:
  // Paints the entry `index` and its subtree into `target`, which holds the screen's box
  // `targetBox`. Answers the entry after the subtree.
  std::size_t paintFrom(std::size_t index, const CGBitmapContext& target,
                        const PixelBox& targetBox) {
    const Walk::Entry& entry = walk_.entries[index];
    const std::size_t end = entry.end;
    if (end <= first_) return end;  // all of it covered
    const float own = entry.layer->opacity();
    if (own < 1) {
      // The layer with its sublayers as one picture, over a copy of what is below it.
      PixelBox box = intersect(extent(index, end), intersect(entry.clip, targetBox));
      if (box.empty()) return end;
      const int width = box.x1 - box.x0;
      const int height = box.y1 - box.y0;
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
      CGBitmapContext picture{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height,
                              static_cast<std::size_t>(width) * 4};
      const CGBitmapContext below =
          part(target, PixelBox{box.x0 - targetBox.x0, box.y0 - targetBox.y0,
                                box.x1 - targetBox.x0, box.y1 - targetBox.y0});
      for (int y = 0; y < height; ++y) std::copy(below.row(y), below.row(y) + width, picture.row(y));
      paintLayer(entry, picture, box);
      for (std::size_t i = index + 1; i < end;) i = paintFrom(i, picture, box);
      CGContextDrawing::blend(below, 0, 0, picture, own);
      return end;
    }
    if (index >= first_) paintLayer(entry, target, targetBox);
    for (std::size_t i = index + 1; i < end;) i = paintFrom(i, target, targetBox);
    return end;
  }

  // Where the entries [index, end) may draw.
  PixelBox extent(std::size_t index, std::size_t end) const {
    PixelBox box;
    for (std::size_t i = index; i < end; ++i) {
      box = unite(box, intersect(boxOf(walk_.entries[i].rect), walk_.entries[i].clip));
    }
    return box;
  }

  static void paintLayer(const Walk::Entry& entry, const CGBitmapContext& target,
                         const PixelBox& targetBox) {
    const PixelBox clip = intersect(entry.clip, targetBox);
    if (clip.empty() || intersect(boxOf(entry.rect), clip).empty()) return;
    const CGBitmapContext local =
        part(target, PixelBox{clip.x0 - targetBox.x0, clip.y0 - targetBox.y0,
                              clip.x1 - targetBox.x0, clip.y1 - targetBox.y0});
    entry.layer->drawInContext(local, CGRect{{entry.rect.origin.x - clip.x0,
                                              entry.rect.origin.y - clip.y0},
                                             entry.rect.size});
  }

  const Walk& walk_;
  std::size_t first_;
  PixelBox area_;
};

// Draws the walk's layers into the box `area` of the screen `context`.
void paintArea(const Walk& walk, const CGBitmapContext& context, const PixelBox& area) {
  // The last layer, outside any group, opaque and covering the whole area.
  std::size_t first = walk.entries.size();
  while (first > 0) {
    const Walk::Entry& entry = walk.entries[first - 1];
    if (entry.opacity >= 1 && entry.layer->isOpaque() &&
        contains(intersect(boxOf(entry.rect), entry.clip), area)) {
      break;
    }
    --first;
  }
  const CGBitmapContext target = part(context, area);
  if (first == 0) {
    target.fill(CGRectMake(0, 0, target.width, target.height), 0);
  } else {
    --first;
  }
  Painter(walk, first, area).paint(target);
}

Walk walkTree(const CALayer& root, const CGBitmapContext& context) {
  Walk walk;
  const CGRect rootFrame = root.frame();
  walk.visit(root, CGPoint{-rootFrame.origin.x, -rootFrame.origin.y},
             PixelBox{0, 0, context.width, context.height}, 1.0f);
  return walk;
}

}  // namespace

void CARenderer::render(const CALayer& root, const CGBitmapContext& context) {
  if (context.width <= 0 || context.height <= 0) return;
  paintArea(walkTree(root, context), context, PixelBox{0, 0, context.width, context.height});
}

CGBitmapContext::PixelBox CARenderer::renderChanges(const CALayer& root,
                                                    const CGBitmapContext& context) {
  if (context.width <= 0 || context.height <= 0) return PixelBox{};
  if (context.width != width_ || context.height != height_) invalidate();
  width_ = context.width;
  height_ = context.height;
  const Walk walk = walkTree(root, context);

  PixelBox changed;
  for (auto& [serial, seen] : seen_) seen.visited = false;
  for (const auto& entry : walk.entries) {
    const PixelBox box = intersect(boxOf(entry.rect), entry.clip);
    auto [it, added] = seen_.try_emplace(entry.layer->serial());
    Seen& seen = it->second;
    if (added || entry.layer->hasLiveContent() || seen.changes != entry.layer->changeCount() ||
        seen.opacity != entry.opacity || !(seen.box == box)) {
      changed = unite(changed, unite(added ? PixelBox{} : seen.box, box));
    }
    seen = Seen{box, entry.layer->changeCount(), entry.opacity, true};
  }
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (it->second.visited) {
      ++it;
      continue;
    }
    changed = unite(changed, it->second.box);  // the layer went, or was hidden
    it = seen_.erase(it);
  }
  if (everything_) changed = PixelBox{0, 0, context.width, context.height};
  everything_ = false;
  changed = intersect(changed, PixelBox{0, 0, context.width, context.height});
  if (changed.empty()) return PixelBox{};
  paintArea(walk, context, changed);
  return changed;
}
