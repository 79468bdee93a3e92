// Metadata items and artwork.
#include <cstdint>

#include "ios/Video/Features/RCTVideoUtils.h"
#include "platform/AVFoundation/AVMutableMetadataItem.h"
#include "platform/Foundation/Diagnostics.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/UIKit/UIImage.h"
#include "platform/core/Dispatch.h"

// Builds metadata items from identifier and value pairs, and turns an image URI into PNG bytes
// that can serve as such a value. Items are filled in as mutable objects and handed out as copies.
// Artwork is downloaded through the shared URL session, decoded and encoded on the background
// queue, then handed back on the main queue. The coroutine wraps that callback chain, so a caller
// can await the bytes and sees every failure as an absent result.
std::shared_ptr<AVMetadataItem> RCTVideoUtils::createMetadataItem(
    const AVMetadataIdentifier& identifier, const std::any& value) {
  auto item = AVMutableMetadataItem::metadataItem();
  item->setIdentifier(identifier);
  // The casts match the exact stored type: a std::any holding the int 5 or a string literal
  // matches none of them, and the item keeps its identifier but gets no value.
  if (const auto* text = std::any_cast<std::string>(&value)) {
    item->setValue(*text);
  } else if (const auto* bytes = std::any_cast<NSData>(&value)) {
    item->setValue(*bytes);
  } else if (const auto* number = std::any_cast<double>(&value)) {
    item->setValue(*number);
  }
  item->setExtendedLanguageTag("und");
  return item->copy();
}

std::vector<std::shared_ptr<AVMetadataItem>> RCTVideoUtils::createMetadataItems(
    const MetadataEntries& entries) {
  std::vector<std::shared_ptr<AVMetadataItem>> items;
  for (const auto& [identifier, value] : entries)
    items.push_back(createMetadataItem(identifier, value));
  return items;
}

void RCTVideoUtils::fetchImageAsPNG(const NSURL& url,
                                    std::function<void(std::optional<NSData>, NSErrorPtr)> done) {
  NSURLSession::sharedSession().dataTaskWithURL(url, [done](NSData data, NSErrorPtr error) {
    // Returning here keeps the callback to a single run per fetch, either with the error or with
    // the decoding result.
    if (error) return done(std::nullopt, error);
    // Decoding and encoding touch no component state: they run on the background queue.
    DispatchQueue::global().async([done, data = std::move(data)] {
      std::optional<NSData> png;
      // Bytes that are not an image leave png empty, so done then gets neither data nor an error.
      if (auto image = UIImage::imageWithData(data)) png = UIImagePNGRepresentation(*image);
      DispatchQueue::main().async([done, png = std::move(png)] { done(png, nullptr); });
    });
  });
}

Task<std::optional<NSData>> RCTVideoUtils::createImageMetadataItem(std::string imageUri) {
  using Result = std::pair<std::optional<NSData>, NSErrorPtr>;
  auto url = NSURL::URLWithString(imageUri);
  if (!url) co_return std::nullopt;
  // Named locals: g++ 12 mishandles temporaries inside a co_await expression.
  std::function<void(std::function<void(Result)>)> fetch =
      [url = *url](std::function<void(Result)> done) {
        fetchImageAsPNG(url, [done](std::optional<NSData> png, NSErrorPtr error) {
          done(Result{std::move(png), std::move(error)});
        });
      };
  // The completion carries one value, so the bytes and the error travel together as a pair.
  auto awaiter = awaitCompletion<Result>(std::move(fetch));
  Result fetched = co_await awaiter;
  auto& [png, error] = fetched;
  if (error) {
    printLine("Error fetching image data: " + error->localizedDescription);
    co_return std::nullopt;
  }
  // May still be absent: a download that succeeded but did not decode ends here without a console
  // line.
  co_return png;
}
