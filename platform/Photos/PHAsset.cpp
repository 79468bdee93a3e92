/*
 * Looks each identifier up in the shared photo library and wraps each hit in a new asset, so an
 * identifier given twice yields two separate objects.
 */
#include "platform/Photos/PHAsset.h"

#include "platform/Photos/PHPhotoLibrary.h"

std::vector<std::shared_ptr<PHAsset>> PHAsset::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const std::optional<PHFetchOptions>&) {
  std::vector<std::shared_ptr<PHAsset>> found;
  for (const auto& identifier : identifiers) {
    if (auto url = PHPhotoLibrary::sharedPhotoLibrary().videoURLForLocalIdentifier(identifier)) {
      found.push_back(std::make_shared<PHAsset>(identifier, *url));
    }
  }
  return found;
}
