#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/AVFoundation/AVMetadataIdentifiers.h"
#include "platform/AVFoundation/AVPlayerItemOutput.h"
#include "platform/AVFoundation/AVPlayerItemTrack.h"
#include "platform/AVFoundation/AVTimedMetadataGroup.h"
#include "platform/core/Dispatch.h"

class AVPlayerItemMetadataOutput;

// Receives the timed metadata of the item the output is attached to, on the delegate queue.
class AVPlayerItemMetadataOutputPushDelegate {
 public:
  virtual ~AVPlayerItemMetadataOutputPushDelegate() = default;
  // `track` is the item track that carried the groups; null when the media has no such track.
  virtual void metadataOutput(const std::shared_ptr<AVPlayerItemMetadataOutput>& output,
                              const std::vector<std::shared_ptr<AVTimedMetadataGroup>>& groups,
                              const std::shared_ptr<AVPlayerItemTrack>& track) = 0;
};

// Delivers timed metadata groups as playback reaches them. With identifiers, only items of
// those identifiers are delivered (a group left empty still is).
class AVPlayerItemMetadataOutput : public AVPlayerItemOutput {
 public:
  explicit AVPlayerItemMetadataOutput(
      std::optional<std::vector<AVMetadataIdentifier>> identifiers = std::nullopt)
      : identifiers_(std::move(identifiers)) {}
  static std::shared_ptr<AVPlayerItemMetadataOutput> make(
      std::optional<std::vector<AVMetadataIdentifier>> identifiers = std::nullopt) {
    return std::make_shared<AVPlayerItemMetadataOutput>(std::move(identifiers));
  }

  // The delegate is held weakly; deliveries run on `queue` (the main queue when null) and
  // are dropped if the delegate is gone by then.
  void setDelegate(std::weak_ptr<AVPlayerItemMetadataOutputPushDelegate> delegate,
                   const DispatchQueue* queue);
  std::shared_ptr<AVPlayerItemMetadataOutputPushDelegate> delegate() const {
    return delegate_.lock();
  }
  const DispatchQueue* delegateQueue() const { return queue_; }
  const std::optional<std::vector<AVMetadataIdentifier>>& identifiers() const {
    return identifiers_;
  }

  // Called by the engine when playback reaches timed metadata.
  void deliver(std::vector<std::shared_ptr<AVTimedMetadataGroup>> groups,
               std::shared_ptr<AVPlayerItemTrack> track);

 private:
  std::optional<std::vector<AVMetadataIdentifier>> identifiers_;
  std::weak_ptr<AVPlayerItemMetadataOutputPushDelegate> delegate_;
  const DispatchQueue* queue_ = nullptr;
};
