#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mpv/render.h>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/real/mpv/MpvHandle.h"

// The picture of one item's mpv core, drawn by the application wherever the item's player
// is shown (AVPlayerLayer, through MediaPlayback::drawPicture). mpv renders in software
// into memory (its render interface, "sw"), so no window, display connection or graphics
// device belongs to mpv: every call to the window system stays on the main queue.
//
// Frames: mpv announces a new frame from its own threads; the announcement posts one job to
// the main queue, which asks the render server for a rendering (CARenderServer). mpv's video
// output waits for each frame it announced to be rendered, so a frame that no rendering drew
// (the item is not on screen, or the application has no screen) is rendered into a scratch
// buffer right after the rendering pass, and playback keeps its pace.
//
// Threads: made, used and destroyed on the main queue. It must be destroyed before its core
// (mpv's rule for render contexts).
class MpvPicture {
 public:
  // Connects to `core` (made with vo=libmpv); null with `problem` set when mpv refuses.
  static std::unique_ptr<MpvPicture> create(MpvHandle& core, std::string& problem);
  ~MpvPicture();
  MpvPicture(const MpvPicture&) = delete;
  MpvPicture& operator=(const MpvPicture&) = delete;

  // Draws the current frame into `rect` of `context`; false while mpv has shown no frame.
  // mpv renders it only when it announced a new one (or the size changed); otherwise the
  // frame kept from the last drawing is copied.
  bool draw(const CGBitmapContext& context, const CGRect& rect,
            const MediaPlayback::PictureOptions& options);
  // Whether mpv announced a frame that no drawing has taken yet.
  bool hasNewFrame() const { return frameWaiting_; }

 private:
  struct Announcer;
  MpvPicture(MpvHandle& core, mpv_render_context* context);
  // Main queue, after mpv announced a frame.
  void frameAnnounced();
  void renderInto(std::uint8_t* pixels, int width, int height, std::size_t stride);
  void apply(const MediaPlayback::PictureOptions& options);

  MpvHandle& core_;
  mpv_render_context* context_;
  std::shared_ptr<Announcer> announcer_;
  void* weakCallbackData_ = nullptr;
  // A frame was announced and no rendering has drawn it yet.
  bool frameWaiting_ = false;
  bool shownFrame_ = false;
  std::optional<AVLayerVideoGravity> gravity_;
  int subtitlePosition_ = 100;
  std::vector<std::uint8_t> buffer_;
  // The size of the frame buffer_ holds, while it is the current one (no frame announced
  // since, the same options): drawing a part of the screen again copies from it.
  int keptWidth_ = 0;
  int keptHeight_ = 0;
};
