/*
 * Renders mpv's frames into memory and copies them to the screen's bitmap. An announcement from an
 * mpv thread becomes a main queue job that marks a frame as waiting and asks for a rendering;
 * draw() then renders that frame into a kept buffer, or copies the buffer again when nothing
 * changed. A job queued behind the rendering takes a frame that nobody drew. The waiting flag and
 * the kept size link these paths: whatever makes the buffer stale sets the size to zero.
 */
#include "platform/engine/real/mpv/MpvPicture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/UIKit/CARenderServer.h"
#include "platform/core/Dispatch.h"

// What mpv's frame announcements reach: the picture until it is destroyed.
struct MpvPicture::Announcer {
  MpvPicture* picture;
  // True from the posting of a job until it runs, so a burst of announcements queues one job.
  std::atomic<bool> posted{false};
};

namespace {
constexpr std::size_t kAlignment = 64;  // mpv's fast path wants rows and pointer aligned

// Rounds four bytes a pixel up to the alignment: 100 pixels need 400 bytes and get 448.
std::size_t alignedStride(int width) {
  const std::size_t bytes = static_cast<std::size_t>(width) * 4;
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

// Skips to the first aligned byte, so the buffer needs kAlignment bytes to spare. An address 16
// past a boundary moves on by 48; the outer remainder keeps an aligned one from moving by 64.
std::uint8_t* alignedStart(std::vector<std::uint8_t>& buffer) {
  const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
  return buffer.data() + (kAlignment - address % kAlignment) % kAlignment;
}
}  // namespace

std::unique_ptr<MpvPicture> MpvPicture::create(MpvHandle& core, std::string& problem) {
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* context = nullptr;
  if (int status = mpv_render_context_create(&context, core.raw(), params); status < 0) {
    problem = std::string("mpv could not start its video output: ") + mpv_error_string(status);
    return nullptr;
  }
  return std::unique_ptr<MpvPicture>(new MpvPicture(core, context));
}

MpvPicture::MpvPicture(MpvHandle& core, mpv_render_context* context)
    : core_(core), context_(context), announcer_(std::make_shared<Announcer>()) {
  announcer_->picture = this;
  // A weak reference on the heap, owned by the render context: it lives until the context
  // is freed, after which mpv calls nothing.
  auto* weak = new std::weak_ptr<Announcer>(announcer_);
  mpv_render_context_set_update_callback(
      context_,
      [](void* data) {
        // One of mpv's threads: post one job until it has run.
        auto announcer = static_cast<std::weak_ptr<Announcer>*>(data)->lock();
        if (!announcer || announcer->posted.exchange(true)) return;
        DispatchQueue::main().async([weak = std::weak_ptr<Announcer>(announcer)] {
          if (auto live = weak.lock()) {
            // Cleared before the update is read, so an announcement made meanwhile posts a job of
            // its own and is not lost.
            live->posted = false;
            live->picture->frameAnnounced();
          }
        });
      },
      weak);
  weakCallbackData_ = weak;
}

MpvPicture::~MpvPicture() {
  // The order matters: mpv must have let go of the callback and its context before the data the
  // callback reads is deleted. Jobs still queued find the announcer gone and do nothing.
  mpv_render_context_set_update_callback(context_, nullptr, nullptr);
  mpv_render_context_free(context_);
  delete static_cast<std::weak_ptr<Announcer>*>(weakCallbackData_);
}

void MpvPicture::frameAnnounced() {
  // mpv also calls back for reasons other than a new frame; those ask for no rendering.
  if (!(mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME)) return;
  frameWaiting_ = true;
  CARenderServer::setNeedsRender();
  // Runs after the rendering just asked for (the main queue keeps the order of its jobs).
  DispatchQueue::main().async([weak = std::weak_ptr<Announcer>(announcer_)] {
    auto live = weak.lock();
    // When draw() took the frame in the rendering, nothing is left to do.
    if (!live || !live->picture->frameWaiting_) return;
    // Room for one row of 16 pixels, 64 bytes and so exactly one aligned stride, after at most 63
    // bytes skipped.
    std::uint8_t scratch[kAlignment * 2 + 16 * 4];
    auto* start = scratch + (kAlignment - reinterpret_cast<std::uintptr_t>(scratch) % kAlignment) %
                                kAlignment;
    live->picture->renderInto(start, 16, 1, kAlignment);
    live->picture->keptWidth_ = live->picture->keptHeight_ = 0;  // no longer the current frame
  });
}

// Both callers pass an aligned pointer and a stride of at least four bytes a pixel. The frame
// stops waiting only when mpv rendered it; after a failure it stays waiting and is tried again.
void MpvPicture::renderInto(std::uint8_t* pixels, int width, int height, std::size_t stride) {
  int size[2] = {width, height};
  char format[] = "bgr0";
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, pixels},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_render(context_, params) >= 0) {
    if (frameWaiting_) shownFrame_ = true;
    frameWaiting_ = false;
  }
}

// Tells mpv only what changed, as this runs at every drawing. The gravity starts absent, so the
// first call sends it whatever it is.
void MpvPicture::apply(const MediaPlayback::PictureOptions& options) {
  if (gravity_ != options.gravity) {
    gravity_ = options.gravity;
    const bool stretch = options.gravity == AVLayerVideoGravityResize;
    const bool fill = options.gravity == AVLayerVideoGravityResizeAspectFill;
    core_.setFlag("keepaspect", !stretch);
    core_.setDouble("panscan", fill ? 1.0 : 0.0);
    keptWidth_ = keptHeight_ = 0;
  }
  // mpv's subtitle position is a share of the picture's height, 100 at its usual place:
  // what the application draws over the bottom (the transport bar) pushes the lines above it.
  const int subtitlePosition =
      static_cast<int>(std::lround(100.0 - std::clamp(options.subtitleInset, 0.0, 0.9) * 100.0));
  // An inset of 0.15 gives position 85, and the clamp stops at 10. The field starts at 100, so
  // nothing is sent until something covers the bottom.
  if (subtitlePosition_ != subtitlePosition) {
    subtitlePosition_ = subtitlePosition;
    core_.setString("sub-pos", std::to_string(subtitlePosition));
    keptWidth_ = keptHeight_ = 0;
  }
}

bool MpvPicture::draw(const CGBitmapContext& context, const CGRect& rect,
                      const MediaPlayback::PictureOptions& options) {
  apply(options);
  if (!shownFrame_ && !frameWaiting_) return false;
  const int left = static_cast<int>(std::lround(rect.origin.x));
  const int top = static_cast<int>(std::lround(rect.origin.y));
  const int width = static_cast<int>(std::lround(rect.size.width));
  const int height = static_cast<int>(std::lround(rect.size.height));
  const auto box = context.clip(rect);
  // Still true: there is a frame, only no part of it to draw here. A waiting one is left to the
  // job that frameAnnounced queued.
  if (width <= 0 || height <= 0 || box.empty()) return true;
  const std::size_t stride = alignedStride(width);
  if (frameWaiting_ || width != keptWidth_ || height != keptHeight_) {
    buffer_.resize(stride * static_cast<std::size_t>(height) + kAlignment);
    renderInto(alignedStart(buffer_), width, height, stride);
    keptWidth_ = width;
    keptHeight_ = height;
  }
  // Worked out again for the copying-only case, where nothing above computed it.
  std::uint8_t* pixels = alignedStart(buffer_);
  const std::size_t rowBytes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
  for (int y = box.y0; y < box.y1; ++y) {
    // The buffer holds the whole picture, the box only its visible part. With left at -20 and the
    // box starting at 0, each row is read from its 20th pixel, 80 bytes in.
    const std::uint8_t* from =
        pixels + static_cast<std::size_t>(y - top) * stride + (box.x0 - left) * 4;
    std::memcpy(context.row(y) + box.x0, from, rowBytes);
  }
  return true;
}
