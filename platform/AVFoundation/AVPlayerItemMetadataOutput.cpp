/*
 * Narrows timed metadata to the wanted identifiers, then passes it to the delegate on its queue.
 */
#include "platform/AVFoundation/AVPlayerItemMetadataOutput.h"

#include <algorithm>

void AVPlayerItemMetadataOutput::setDelegate(
    std::weak_ptr<AVPlayerItemMetadataOutputPushDelegate> delegate, const DispatchQueue* queue) {
  delegate_ = std::move(delegate);
  queue_ = queue;
}

void AVPlayerItemMetadataOutput::deliver(std::vector<std::shared_ptr<AVTimedMetadataGroup>> groups,
                                         std::shared_ptr<AVPlayerItemTrack> track) {
  if (delegate_.expired()) return;
  // Without a list every item passes. An empty list lets none through, and the groups still go out
  // with their time ranges.
  if (identifiers_) {
    for (auto& group : groups) {
      std::vector<std::shared_ptr<AVMetadataItem>> kept;
      for (const auto& item : group->items()) {
        const auto& id = item->identifier();
        if (id &&
            std::find(identifiers_->begin(), identifiers_->end(), *id) != identifiers_->end()) {
          kept.push_back(item);
        }
      }
      // Swaps the pointer in this call's own vector for a new group, so other holders of the
      // original still see all its items.
      group = AVTimedMetadataGroup::make(std::move(kept), group->timeRange());
    }
  }
  const DispatchQueue& queue = queue_ ? *queue_ : DispatchQueue::main();
  auto self = std::static_pointer_cast<AVPlayerItemMetadataOutput>(shared_from_this());
  queue.async([self, groups = std::move(groups), track = std::move(track)] {
    if (auto delegate = self->delegate()) delegate->metadataOutput(self, groups, track);
  });
}
