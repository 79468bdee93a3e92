/*
 * Turns a photo asset into a playable one in two steps: the library is searched during the call,
 * and the answer is posted to the main queue.
 */
#include "platform/Photos/PHImageManager.h"

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Foundation/NSError.h"
#include "platform/Photos/PHPhotoLibrary.h"
#include "platform/core/Dispatch.h"

PHImageManager& PHImageManager::defaultManager() {
  static PHImageManager manager;
  return manager;
}

void PHImageManager::requestAVAssetForVideo(const std::shared_ptr<PHAsset>& asset,
                                            const PHVideoRequestOptions&,
                                            VideoResultHandler resultHandler) const {
  // Stays empty for a null asset too, so that case ends in the same error as an unknown video.
  std::optional<NSURL> url;
  if (asset)
    url = PHPhotoLibrary::sharedPhotoLibrary().videoURLForLocalIdentifier(asset->localIdentifier());
  // The URL is captured by value: removing the video after this point does not change the answer.
  DispatchQueue::main().async([url, resultHandler = std::move(resultHandler)] {
    if (!url) {
      resultHandler(nullptr, {{"PHImageErrorKey", NSError::make("PHPhotosErrorDomain", 3201,
                                                                "The requested video is not in "
                                                                "the photo library.")}});
      return;
    }
    resultHandler(AVURLAsset::URLAssetWithURL(*url), {});
  });
}
