#pragma once

#include <memory>
#include <vector>

#include "platform/AVFoundation/AVAssetTrack.h"
#include "platform/Foundation/NSError.h"

class AVMutableComposition;

// One track of a composition: spans of source tracks laid out on the composition's timeline.
class AVMutableCompositionTrack : public AVAssetTrack {
 public:
  // A span of a source track placed at `target.start`. The segment keeps the source
  // track's asset alive (a track holds its asset weakly): a composition plays from its
  // sources whether or not anything else still holds them.
  struct Segment {
    std::shared_ptr<AVAssetTrack> sourceTrack;
    CMTimeRange source;
    CMTimeRange target;
    std::shared_ptr<AVAsset> sourceAsset;
  };

  AVMutableCompositionTrack(Description description, std::weak_ptr<AVAsset> composition);

  // Inserts `timeRange` of `ofTrack` at `atTime`; what lay at or after `atTime` moves later
  // by the range's duration. Fails, changing nothing, when the source track is absent or not
  // playable, has another media type, the range is not a numeric, non-empty span inside the
  // source track's time range, or `atTime` is not a numeric time of zero or more.
  bool insertTimeRange(CMTimeRange timeRange, const std::shared_ptr<AVAssetTrack>& ofTrack,
                       CMTime atTime, NSErrorPtr* outError = nullptr);

  const std::vector<Segment>& segments() const { return segments_; }
  // From zero to the end of the last segment.
  CMTimeRange timeRange() const override;
  // The natural size of the first source track.
  CGSize naturalSize() const override;

 private:
  std::vector<Segment> segments_;
};
