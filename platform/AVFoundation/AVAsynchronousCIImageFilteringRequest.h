#pragma once

#include <memory>
#include <utility>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/Foundation/NSError.h"

class CIImage;
class CIContext;

// One frame to filter: the handler of a filtering video composition reads the source
// image and answers with finishWithImage or finishWithError, exactly once.
class AVAsynchronousCIImageFilteringRequest {
 public:
  AVAsynchronousCIImageFilteringRequest(std::shared_ptr<CIImage> sourceImage,
                                        CMTime compositionTime, CGSize renderSize)
      : sourceImage_(std::move(sourceImage)),
        compositionTime_(compositionTime),
        renderSize_(renderSize) {}

  const std::shared_ptr<CIImage>& sourceImage() const { return sourceImage_; }
  CMTime compositionTime() const { return compositionTime_; }
  CGSize renderSize() const { return renderSize_; }

  // A null context means the default one. Later answers are ignored.
  void finishWithImage(std::shared_ptr<CIImage> image, std::shared_ptr<CIContext> context) {
    if (finished_) return;
    finished_ = true;
    outputImage_ = std::move(image);
    context_ = std::move(context);
  }
  void finishWithError(NSErrorPtr error) {
    if (finished_) return;
    finished_ = true;
    error_ = std::move(error);
  }

  // What the handler answered (read by whatever renders the frame).
  bool isFinished() const { return finished_; }
  const std::shared_ptr<CIImage>& outputImage() const { return outputImage_; }
  const std::shared_ptr<CIContext>& context() const { return context_; }
  const NSErrorPtr& error() const { return error_; }

 private:
  std::shared_ptr<CIImage> sourceImage_;
  CMTime compositionTime_;
  CGSize renderSize_;
  bool finished_ = false;
  std::shared_ptr<CIImage> outputImage_;
  std::shared_ptr<CIContext> context_;
  NSErrorPtr error_;
};
