/*
 * Connects images to the codec: a decoded bitmap is moved into a shared image, not copied.
 */
#include "platform/UIKit/UIImage.h"

#include "platform/UIKit/ImageCodec.h"

std::shared_ptr<UIImage> UIImage::imageWithData(const NSData& data) {
  auto bitmap = decodeImage(data);
  if (!bitmap) return nullptr;
  return std::make_shared<UIImage>(std::move(*bitmap));
}

std::optional<NSData> UIImagePNGRepresentation(const UIImage& image) {
  return encodePNG(image.bitmap());
}
