/*
 * Represents media at a URL and leaves finding its contents to whichever engine is current when
 * loading starts.
 */
#include "platform/AVFoundation/AVURLAsset.h"

#include "platform/AVFoundation/MediaEngine.h"

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const NSURL& url,
                                                        AVURLAssetOptions options) {
  return std::make_shared<AVURLAsset>(url, std::move(options));
}

AVURLAsset::AVURLAsset(NSURL url, AVURLAssetOptions options)
    : url_(std::move(url)), options_(std::move(options)) {}

void AVURLAsset::loadContents(std::function<void(AVAssetContents, NSErrorPtr)> done) {
  // shared_from_this needs a shared_ptr owner, which URLAssetWithURL provides.
  MediaEngine::current().probe(std::static_pointer_cast<AVURLAsset>(shared_from_this()),
                               std::move(done));
}
