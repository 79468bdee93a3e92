#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/ElementLiveness.h"
#include "host/ScriptRuntime.h"
#include "platform/Foundation/NSError.h"
#include "platform/UIKit/UIImageView.h"

// The script's image view ("UIImageView"): shows the image at its `uri`, fitted into its
// frame by `resizeMode` as the video element fits its picture.
//
//   uri         string  a "file:" URL or an absolute path, a "data:" URL, or an "http:" or
//                       "https:" URL (fetched through the shared URL session, and so the
//                       application's HTTP layer); null: no image
//   resizeMode  string  "contain" (the default, and any other text), "cover", "stretch"
//
// A new uri drops the image shown; once the new one is fetched and decoded (PNG, JPEG, GIF,
// BMP, WebP; on a worker) it is shown and onImageLoad tells its size. A uri that cannot be
// fetched or decoded sends onImageError, shaped as the video element's onVideoError; with
// no listener the log says so at error level. What an earlier uri's load brings after a new
// uri was set is dropped. While a load is under way the element keeps the application
// running. Main queue only.
class ImageViewElement : public UIImageView, public ElementView, public ElementLiveness {
 public:
  ImageViewElement() { setContentMode(UIViewContentMode::ScaleAspectFit); }
  bool canStillSendEvents() const override { return loading_; }

  void setUri(const std::optional<std::string>& uri);
  void setResizeMode(const std::optional<std::string>& mode);
  void setOnImageLoad(EventCallback callback) { onImageLoad_ = std::move(callback); }
  void setOnImageError(EventCallback callback) { onImageError_ = std::move(callback); }

  static ValueShape loadPayload();
  static ValueShape errorPayload();

 private:
  void loaded(std::uint64_t generation, const NSData& data, const NSErrorPtr& error);
  void decoded(std::uint64_t generation, std::shared_ptr<const UIImage> image);
  void failed(const NSError& error);

  std::uint64_t generation_ = 0;
  bool loading_ = false;
  EventCallback onImageLoad_;
  EventCallback onImageError_;
};
