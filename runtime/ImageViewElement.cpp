/*
 * Loads an element's picture in stages: the uri is checked on the main queue, the URL session
 * brings the bytes, a worker decodes them, and the main queue shows the image and calls the
 * listener. Setting a uri raises a generation number that travels with the load, and a result
 * whose number is no longer current is dropped. The closures hold the view weakly, so a load does
 * not keep a removed element alive. `loading_` is true from the start of a load until its image or
 * error is about to be reported.
 */
#include "runtime/ImageViewElement.h"

#include "platform/Foundation/NSURL.h"
#include "platform/Foundation/NSURLLoader.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"

namespace {

constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
constexpr std::int64_t kFileReadCorruptFile = 259;

// The URL of a uri the element takes: a URL of the schemes it fetches, or an absolute path.
std::optional<NSURL> imageURL(const std::string& uri) {
  if (uri.starts_with("/")) return NSURL::fileURLWithPath(uri);
  auto url = NSURL::URLWithString(uri);
  if (!url) return std::nullopt;
  const std::string scheme = url->scheme();
  if (scheme == "file" || scheme == "data" || scheme == "http" || scheme == "https") return url;
  return std::nullopt;
}

// Absent optional texts are sent as empty strings, so the detail has all the string fields
// errorPayload declares.
Value errorDetail(const NSError& error) {
  return Value{{"code", error.code},
               {"localizedDescription", error.localizedDescription},
               {"localizedFailureReason", error.localizedFailureReason.value_or("")},
               {"localizedRecoverySuggestion", error.localizedRecoverySuggestion.value_or("")},
               {"domain", error.domain}};
}

}  // namespace

void ImageViewElement::setUri(const std::optional<std::string>& uri) {
  assertMainQueue();
  // Raised before the early returns, so clearing the uri also outdates a load under way: with load
  // 1 running, a null uri makes the number 2 and loaded(1, ...) returns without effect.
  const std::uint64_t generation = ++generation_;
  loading_ = false;
  setImage(nullptr);
  if (!uri || uri->empty()) return;
  const auto url = imageURL(*uri);
  if (!url) {
    loading_ = true;  // until the error is sent
    std::weak_ptr<UIView> weak = weak_from_this();
    const auto error = NSError::make(NSURLErrorDomain, NSURLErrorUnsupportedURL, "unsupported URL",
                                     "\"" + *uri + "\" is not a file, data, http or https URL.");
    // The error is posted, not sent from here, so a listener set right after the uri in the same
    // main-queue job still hears it.
    DispatchQueue::main().async([weak, generation, error] {
      auto self = std::static_pointer_cast<ImageViewElement>(weak.lock());
      if (self && self->generation_ == generation) self->loaded(generation, NSData(), error);
    });
    return;
  }
  loading_ = true;
  std::weak_ptr<UIView> weak = weak_from_this();
  NSURLSession::sharedSession().dataTaskWithURL(
      *url, [weak, generation](NSData data, NSErrorPtr error) {
        auto self = std::static_pointer_cast<ImageViewElement>(weak.lock());
        if (self) self->loaded(generation, data, error);
      });
}

void ImageViewElement::loaded(std::uint64_t generation, const NSData& data,
                              const NSErrorPtr& error) {
  assertMainQueue();
  // A stale result must leave `loading_` alone, because the flag now belongs to the newer load.
  if (generation != generation_) return;
  if (error) {
    // Cleared before the listener runs: a listener may set another uri, and clearing the flag
    // afterwards would hide that new load.
    loading_ = false;
    failed(*error);
    return;
  }
  // Decoding is pure work: on a worker, the image back on the main queue.
  std::weak_ptr<UIView> weak = weak_from_this();
  DispatchQueue::global().async([weak, generation, data] {
    std::shared_ptr<const UIImage> image = UIImage::imageWithData(data);
    DispatchQueue::main().async([weak, generation, image = std::move(image)]() mutable {
      auto self = std::static_pointer_cast<ImageViewElement>(weak.lock());
      if (self) self->decoded(generation, std::move(image));
    });
  });
}

void ImageViewElement::decoded(std::uint64_t generation, std::shared_ptr<const UIImage> image) {
  assertMainQueue();
  // The uri may have changed while the worker was decoding, so the number is checked a second
  // time.
  if (generation != generation_) return;
  loading_ = false;
  if (!image) {
    failed(*NSError::make(kCocoaErrorDomain, kFileReadCorruptFile, "The image could not be decoded.",
                          "The data is not a PNG, JPEG, GIF, BMP or WebP image, or it is damaged."));
    return;
  }
  // Read before the next line moves the image away.
  const CGSize size = image->size();
  setImage(std::move(image));
  if (onImageLoad_) {
    onImageLoad_(Value{{"width", size.width}, {"height", size.height}, {"target", viewTagValue()}});
  }
}

void ImageViewElement::failed(const NSError& error) {
  Value payload{{"error", errorDetail(error)}, {"target", viewTagValue()}};
  if (onImageError_) {
    onImageError_(payload);
    return;
  }
  // A view without a tag is logged as 0. The replace handler below keeps invalid UTF-8 in an error
  // text from making dump throw.
  const ViewTag tag = viewTag().value_or(0);
  runtimeLog(LogLevel::Error, __FILE__, __LINE__, "%@",
             "UIImageView " + std::to_string(tag) + ": an error no onImageError listener heard: " +
                 payload["error"].dump(-1, ' ', false, Value::error_handler_t::replace));
}

void ImageViewElement::setResizeMode(const std::optional<std::string>& mode) {
  const std::string name = mode.value_or("");
  setContentMode(name == "cover"     ? UIViewContentMode::ScaleAspectFill
                 : name == "stretch" ? UIViewContentMode::ScaleToFill
                                     : UIViewContentMode::ScaleAspectFit);
}

ValueShape ImageViewElement::loadPayload() {
  using S = ValueShape;
  // The fields must match the payload that decoded sends.
  return S::object({S::field("width", S::number(), "The image's width in pixels."),
                    S::field("height", S::number(), "The image's height in pixels."),
                    S::field("target", S::integer())})
      .named("ImageLoadPayload");
}

ValueShape ImageViewElement::errorPayload() {
  using S = ValueShape;
  const S detail =
      S::object({S::field("code", S::integer()), S::field("localizedDescription", S::string()),
                 S::field("localizedFailureReason", S::string()),
                 S::field("localizedRecoverySuggestion", S::string()),
                 S::field("domain", S::string())})
          .named("ImageErrorDetail", "Why the image could not be shown.");
  return S::object({S::field("error", detail), S::field("target", S::integer())})
      .named("ImageErrorPayload");
}
