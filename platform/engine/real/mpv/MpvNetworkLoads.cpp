/*
 * Puts the HTTP layer between mpv and the network: open() starts a load for each network part of
 * the source and overwrites the address mpv would have used with the load's own. What the media's
 * load reports is posted to the main queue, and the remaining methods pass questions on to that
 * load, with a neutral answer when the source is local.
 */
#include "platform/engine/real/mpv/MpvNetworkLoads.h"

#include <cstdint>
#include <utility>

#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/engine/real/ffmpeg/FfmpegFormats.h"
#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"

void MpvNetworkLoads::open(const MpvSource& source, std::string& location,
                           std::vector<std::string>& subtitleFiles,
                           const std::weak_ptr<bool>& alive, Handlers handlers) {
  if (source.isNetwork()) {
    media_ = HttpLayer::shared().open(source.location(), source.requestRules(),
                                      HlsPlaylistFormat::shared());
    location = media_->entryURL();
    // The flag is tested when the job runs, not when it is posted: the owner may go while the job
    // waits in the queue.
    media_->setFailureHandler([alive, failed = std::move(handlers.failed)](NSErrorPtr error) {
      if (!RunLoop::hasCurrent()) return;  // the application is ending
      DispatchQueue::main().async([alive, failed, error] {
        if (alive.lock()) failed(error);
      });
    });
    media_->setPlaylistHandler([alive, read = std::move(handlers.playlistRead)](
                                   const std::string& url, const std::string& text) {
      if (!RunLoop::hasCurrent()) return;
      DispatchQueue::main().async([alive, read, url, text] {
        if (alive.lock()) read(url, text);
      });
    });
  }
  // The index ties each file to its rules, so the list must be in the source's order. A file
  // without rules keeps its path.
  for (std::size_t i = 0; i < subtitleFiles.size(); ++i) {
    if (const auto& rules = source.subtitleRequestRules(i)) {
      subtitles_.push_back(
          HttpLayer::shared().open(subtitleFiles[i], *rules, HlsPlaylistFormat::shared()));
      // mpv reads a text file whole: one larger than any subtitle file is cut there (the
      // track shows what came, or none).
      subtitles_.back()->setBodyLimit(FfmpegFormats::kMaxTextFile);
      subtitleFiles[i] = subtitles_.back()->entryURL();
    }
  }
}

// Subtitle loads were given no handlers, so the media's are the only ones to drop.
void MpvNetworkLoads::forgetHandlers() {
  if (media_) media_->forgetHandlers();
}

NSErrorPtr MpvNetworkLoads::failure() const {
  return media_ ? media_->failure() : nullptr;
}

bool MpvNetworkLoads::failedOnSource() const {
  return media_ && media_->failedOnSource();
}

double MpvNetworkLoads::observedBitrate() const {
  return media_ ? media_->observedBitrate() : 0;
}

std::uint64_t MpvNetworkLoads::bytesReceived() const {
  return media_ ? media_->bytesReceived() : 0;
}

std::string MpvNetworkLoads::localURLFor(const std::string& url) const {
  return media_ ? media_->localURLFor(url) : url;
}
