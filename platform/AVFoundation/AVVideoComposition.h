#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVAsynchronousCIImageFilteringRequest.h"
#include "platform/CoreImage/CIFilterRecord.h"

// How each video frame of an item is made: here, by a Core Image filtering handler applied
// to the asset's frame. Set on an item (playback) or an export session (the saved file).
class AVVideoComposition {
 public:
  using FilteringHandler = std::function<void(AVAsynchronousCIImageFilteringRequest&)>;
  using Completion = std::function<void(std::shared_ptr<AVVideoComposition>, NSErrorPtr)>;

  // Loads the asset and answers on the main queue with a composition of its video, or an
  // error when the asset cannot be loaded or has no video track.
  static void videoCompositionWithAsset(const std::shared_ptr<AVAsset>& asset,
                                        FilteringHandler applyingCIFiltersWithHandler,
                                        Completion completion);
  // The synchronous form of older systems: answers at once, sized from what is loaded.
  static std::shared_ptr<AVVideoComposition> videoCompositionWithAsset(
      const std::shared_ptr<AVAsset>& asset, FilteringHandler applyingCIFiltersWithHandler);

  CGSize renderSize() const { return renderSize_; }
  CMTime frameDuration() const { return frameDuration_; }
  const FilteringHandler& filteringHandler() const { return handler_; }

  // Runs the handler for one frame; answers the filled request.
  AVAsynchronousCIImageFilteringRequest filterFrame(std::shared_ptr<CIImage> sourceImage,
                                                    CMTime compositionTime) const;

  // The named filters the handler applies, in order, found by running it once on a tiny
  // frame at time zero. A media engine that renders frames with its own filter graph applies
  // these instead of calling the handler per frame. Empty when the handler uses no named
  // filter, answers an error or no image. Runs the handler: call it where the handler may run
  // (the main queue).
  std::vector<CIFilterRecord> appliedFilters() const;

  AVVideoComposition(FilteringHandler handler, CGSize renderSize, CMTime frameDuration)
      : handler_(std::move(handler)), renderSize_(renderSize), frameDuration_(frameDuration) {}

 private:
  FilteringHandler handler_;
  CGSize renderSize_;
  CMTime frameDuration_;
};
