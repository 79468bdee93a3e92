#pragma once

#include <memory>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemOutput.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/Foundation/NSAttributedString.h"
#include "platform/core/Dispatch.h"

class AVPlayerItemLegibleOutput;

// Receives the subtitle text of the item the output is attached to, on the delegate queue.
class AVPlayerItemLegibleOutputPushDelegate {
 public:
  virtual ~AVPlayerItemLegibleOutputPushDelegate() = default;
  // `strings` is the text on screen from `itemTime` on (empty when a cue ends);
  // `nativeSampleBuffers` is always empty here.
  virtual void legibleOutput(const std::shared_ptr<AVPlayerItemLegibleOutput>& output,
                             const std::vector<std::shared_ptr<NSAttributedString>>& strings,
                             const std::vector<std::shared_ptr<void>>& nativeSampleBuffers,
                             CMTime itemTime) = 0;
};

// Delivers the selected legible track's text as it becomes current. When
// suppressesPlayerRendering is true the player does not draw the text itself.
class AVPlayerItemLegibleOutput : public AVPlayerItemOutput {
 public:
  static std::shared_ptr<AVPlayerItemLegibleOutput> make() {
    return std::make_shared<AVPlayerItemLegibleOutput>();
  }

  // The delegate is held weakly; deliveries run on `queue` (the main queue when null) and
  // are dropped if the delegate is gone by then.
  void setDelegate(std::weak_ptr<AVPlayerItemLegibleOutputPushDelegate> delegate,
                   const DispatchQueue* queue);
  std::shared_ptr<AVPlayerItemLegibleOutputPushDelegate> delegate() const {
    return delegate_.lock();
  }
  const DispatchQueue* delegateQueue() const { return queue_; }

  bool suppressesPlayerRendering() const { return suppressesPlayerRendering_; }
  void setSuppressesPlayerRendering(bool suppresses) { suppressesPlayerRendering_ = suppresses; }

  // Called by the engine when the text on screen changes.
  void deliver(std::vector<std::shared_ptr<NSAttributedString>> strings, CMTime itemTime);

 private:
  std::weak_ptr<AVPlayerItemLegibleOutputPushDelegate> delegate_;
  const DispatchQueue* queue_ = nullptr;
  bool suppressesPlayerRendering_ = false;
};
