/*
 * Builds a composition whose handler runs every frame through one Core Image filter.
 */
#include "tests/support/FilteringComposition.h"

#include "platform/CoreImage/CIFilter.h"
#include "platform/CoreMedia/CMTime.h"

std::shared_ptr<AVVideoComposition> filteringComposition(const std::string& name,
                                                         CGSize renderSize) {
  // Looked up once and shared by all frames; each frame overwrites the input image, so no other
  // state carries over.
  auto filter = CIFilter::filterWithName(name);
  return std::make_shared<AVVideoComposition>(
      [filter](AVAsynchronousCIImageFilteringRequest& request) {
        auto source = request.sourceImage();
        filter->setValue(source->imageByClampingToExtent(), kCIInputImageKey);
        request.finishWithImage(filter->outputImage()->imageByCroppingToRect(source->extent()),
                                nullptr);
      },
      renderSize, CMTimeMake(1, 30));
}
