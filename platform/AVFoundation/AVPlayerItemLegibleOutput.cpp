/*
 * Hands subtitle text to a weakly held delegate through the chosen dispatch queue, checking for
 * the delegate once before queuing and again when the queued block runs.
 */
#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"

void AVPlayerItemLegibleOutput::setDelegate(
    std::weak_ptr<AVPlayerItemLegibleOutputPushDelegate> delegate, const DispatchQueue* queue) {
  delegate_ = std::move(delegate);
  queue_ = queue;
}

void AVPlayerItemLegibleOutput::deliver(std::vector<std::shared_ptr<NSAttributedString>> strings,
                                        CMTime itemTime) {
  if (delegate_.expired()) return;
  const DispatchQueue& queue = queue_ ? *queue_ : DispatchQueue::main();
  // shared_from_this needs the output to be owned by a shared_ptr already; the block then keeps it
  // alive.
  auto self = std::static_pointer_cast<AVPlayerItemLegibleOutput>(shared_from_this());
  queue.async([self, strings = std::move(strings), itemTime] {
    // The delegate may have been replaced or released since the delivery was queued.
    if (auto delegate = self->delegate()) delegate->legibleOutput(self, strings, {}, itemTime);
  });
}
