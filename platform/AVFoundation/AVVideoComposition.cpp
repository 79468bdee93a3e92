/*
 * Builds a composition from an asset's first video track and a filtering handler, and runs that
 * handler on frames. The asynchronous factory waits for the tracks and reports failures, while the
 * synchronous one takes what is there and may end up with a zero size. filterFrame wraps a frame
 * in a request of the composition's size, and appliedFilters reuses it to learn which filters the
 * handler names.
 */
#include "platform/AVFoundation/AVVideoComposition.h"

#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/CoreImage/CIImage.h"

namespace {

// One frame lasts 1/30 of a second, whatever the asset's own frame rate is.
const CMTime kFrameDuration = CMTimeMake(1, 30);

CGSize videoSize(const AVAsset& asset) {
  auto video = asset.tracksWithMediaType(AVMediaTypeVideo);
  return video.empty() ? CGSizeZero : video.front()->naturalSize();
}

}  // namespace

void AVVideoComposition::videoCompositionWithAsset(const std::shared_ptr<AVAsset>& asset,
                                                   FilteringHandler handler,
                                                   Completion completion) {
  asset->loadTracksWithMediaType(
      AVMediaTypeVideo, [handler = std::move(handler), completion = std::move(completion)](
                            AVAsset::Tracks tracks, const NSErrorPtr& error) {
        if (error) return completion(nullptr, error);
        if (tracks.empty()) {
          return completion(nullptr,
                            NSError::make("AVFoundationErrorDomain", -11838, "Operation Stopped",
                                          "The asset has no video track to compose."));
        }
        // Captures are const in this lambda, so the handler is copied into the composition.
        completion(std::make_shared<AVVideoComposition>(handler, tracks.front()->naturalSize(),
                                                        kFrameDuration),
                   nullptr);
      });
}

std::shared_ptr<AVVideoComposition> AVVideoComposition::videoCompositionWithAsset(
    const std::shared_ptr<AVAsset>& asset, FilteringHandler handler) {
  return std::make_shared<AVVideoComposition>(std::move(handler), videoSize(*asset),
                                              kFrameDuration);
}

AVAsynchronousCIImageFilteringRequest AVVideoComposition::filterFrame(
    std::shared_ptr<CIImage> sourceImage, CMTime compositionTime) const {
  AVAsynchronousCIImageFilteringRequest request(std::move(sourceImage), compositionTime,
                                                renderSize_);
  if (handler_) handler_(request);
  return request;
}

std::vector<CIFilterRecord> AVVideoComposition::appliedFilters() const {
  // The smallest frame a filter can read; what the filters do to it does not matter.
  auto request = filterFrame(CIImage::imageWithBitmap(CGBitmap::make(2, 2)), kCMTimeZero);
  // Checked as soon as the handler returns, so one that finishes its request later counts as
  // applying no filters.
  if (!request.isFinished() || request.error() || !request.outputImage()) return {};
  return request.outputImage()->appliedFilters();
}
