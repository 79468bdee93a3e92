/*
 * Owns one mpv handle with its optional picture, and carries wakeups and settings between the
 * playback and mpv. start() must succeed before the send methods are used, as they use the handle
 * unchecked. Each of them remembers what it last sent and skips a repeat.
 */
#include "platform/engine/real/mpv/MpvCoreLink.h"

#include <cstdio>
#include <utility>

#include "platform/core/Dispatch.h"

std::optional<std::string> MpvCoreLink::start(
    const std::function<std::unique_ptr<MpvHandle>()>& take,
    const std::function<std::unique_ptr<MpvHandle>()>& make, const RealEngineSettings& settings,
    std::function<void()> drain) {
  handle_ = take ? take() : make();
  if (!handle_) return "The media engine could not start.";
  if (settings.window) {
    // The picture needs mpv's video output before the file opens; a core that cannot give
    // one fails this item's load rather than playing without a picture.
    std::string problem;
    picture_ = MpvPicture::create(*handle_, problem);
    if (!picture_) return "The video output could not be started (" + problem + ").";
  }
  token_ = std::make_shared<WakeupToken>();
  token_->drain = std::move(drain);
  std::weak_ptr<WakeupToken> weakToken = token_;
  handle_->setWakeup([weakToken] {
    // mpv's core thread: only schedule a drain, once until it has run.
    auto token = weakToken.lock();
    if (!token || token->drainPosted.exchange(true)) return;
    DispatchQueue::main().async([weakToken] {
      if (auto live = weakToken.lock()) {
        // Cleared before the drain, not after: a wakeup that comes while draining then posts
        // another drain, where it would otherwise be lost.
        live->drainPosted = false;
        live->drain();
      }
    });
  });
  return std::nullopt;
}

void MpvCoreLink::stop() {
  // The picture was created from the handle, so it goes while the handle still exists.
  picture_.reset();
  MpvHandle::destroyInBackground(std::move(handle_));
  // Drains already queued find the token gone and do nothing.
  token_.reset();
}

bool MpvCoreLink::drawPicture(const CGBitmapContext& context, const CGRect& rect,
                              const MediaPlayback::PictureOptions& options) const {
  return picture_ && picture_->draw(context, rect, options);
}

void MpvCoreLink::sendVolume(double volume, bool muted) {
  if (sentVolume_ != volume) {
    sentVolume_ = volume;
    handle_->setDouble("volume", sentVolume_);
  }
  if (sentMuted_ != muted) {
    sentMuted_ = muted;
    handle_->setFlag("mute", muted);
  }
}

void MpvCoreLink::sendEnd(std::optional<double> seconds) {
  std::string value = seconds ? secondsText(*seconds) : "none";
  // Compared as text, so ends that differ by less than the six decimals sent, such as 1.0000001
  // and 1.0000002, are not sent twice.
  if (value == sentEnd_) return;
  sentEnd_ = std::move(value);
  handle_->setString("end", sentEnd_);
}

void MpvCoreLink::sendFilter(std::optional<std::string> graph) {
  if (graph == sentFilter_) return;
  // The filter is known to mpv by its label; the old graph is removed first so that the label is
  // free for the new one.
  if (sentFilter_) handle_->command({"vf", "remove", "@filter"});
  if (graph) handle_->command({"vf", "add", "@filter:lavfi=[" + *graph + "]"});
  sentFilter_ = std::move(graph);
}

std::string MpvCoreLink::secondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}
