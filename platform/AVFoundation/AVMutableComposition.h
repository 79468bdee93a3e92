#pragma once

#include <memory>
#include <vector>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVMutableCompositionTrack.h"

// An asset assembled from spans of other assets' tracks. It is loaded from the start: its
// contents are its tracks as they are now, and its duration is the end of its longest
// track. It offers no media selection groups. Main queue only.
class AVMutableComposition : public AVAsset {
 public:
  static std::shared_ptr<AVMutableComposition> composition();

  // Adds an empty track; kCMPersistentTrackID_Invalid picks the next free identifier.
  // Null when `preferredTrackID` is already taken.
  std::shared_ptr<AVMutableCompositionTrack> addMutableTrackWithMediaType(
      const AVMediaType& mediaType,
      CMPersistentTrackID preferredTrackID = kCMPersistentTrackID_Invalid);
  void removeTrack(const std::shared_ptr<AVMutableCompositionTrack>& track);

  std::vector<std::shared_ptr<AVMutableCompositionTrack>> compositionTracks() const {
    return tracks_;
  }

  // Recomputes the contents after one of its tracks changed.
  void trackDidChange();

  AVMutableComposition();

 protected:
  void loadContents(std::function<void(AVAssetContents, NSErrorPtr)> done) override;

 private:
  std::vector<std::shared_ptr<AVMutableCompositionTrack>> tracks_;
};
