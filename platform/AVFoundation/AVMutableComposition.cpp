/*
 * Builds an asset in memory by placing time ranges of other tracks as segments on the
 * composition's own tracks. A track derives its time range and size from its segments; after an
 * edit it tells its composition, which rebuilds the asset contents from its current tracks. The
 * composition owns its tracks while they refer back weakly, so neither keeps the other alive in a
 * cycle.
 */
#include "platform/AVFoundation/AVMutableComposition.h"

#include <algorithm>

#include "platform/core/RunLoop.h"

namespace {

NSErrorPtr insertError(const std::string& reason) {
  return NSError::make("AVFoundationErrorDomain", -11800, "The operation could not be completed",
                       reason);
}

}  // namespace

AVMutableCompositionTrack::AVMutableCompositionTrack(Description description,
                                                     std::weak_ptr<AVAsset> composition)
    : AVAssetTrack(std::move(description), std::move(composition)) {}

bool AVMutableCompositionTrack::insertTimeRange(CMTimeRange timeRange,
                                                const std::shared_ptr<AVAssetTrack>& ofTrack,
                                                CMTime atTime, NSErrorPtr* outError) {
  // The checks below all come before the first change to the segments, so a refused insertion
  // leaves the track as it was. `outError` may be null, and it is not touched on success.
  auto fail = [outError](const std::string& reason) {
    if (outError) *outError = insertError(reason);
    return false;
  };
  if (!ofTrack) return fail("There is no source track.");
  if (!ofTrack->isPlayable()) return fail("The source track cannot be read.");
  if (ofTrack->mediaType() != mediaType()) {
    return fail("The source track's media type differs from the track's.");
  }
  if (!CMTIMERANGE_IS_VALID(timeRange) || !CMTIME_IS_NUMERIC(timeRange.start) ||
      !CMTIME_IS_NUMERIC(timeRange.duration) || CMTIMERANGE_IS_EMPTY(timeRange)) {
    return fail("The time range is not a span of media.");
  }
  const CMTimeRange available = ofTrack->timeRange();
  // Touching either end is allowed: a source spanning 0 to 10 seconds accepts 4 to 10 but refuses
  // 4 to 11.
  if (CMTimeCompare(timeRange.start, available.start) < 0 ||
      CMTimeCompare(CMTimeRangeGetEnd(timeRange), CMTimeRangeGetEnd(available)) > 0) {
    return fail("The time range lies outside the source track.");
  }
  if (!CMTIME_IS_NUMERIC(atTime) || CMTimeCompare(atTime, kCMTimeZero) < 0) {
    return fail("The insertion time is not a time of the composition.");
  }
  // Makes room by moving segments that start at or after the insertion time. With segments at 0
  // and 5 seconds, inserting 2 seconds at 5 moves the second one to 7.
  for (auto& segment : segments_) {
    if (CMTimeCompare(segment.target.start, atTime) >= 0) {
      segment.target.start = CMTimeAdd(segment.target.start, timeRange.duration);
    }
  }
  segments_.push_back(
      Segment{ofTrack, timeRange, CMTimeRangeMake(atTime, timeRange.duration), ofTrack->asset()});
  // The new segment was appended last, so order by start time is restored here; naturalSize()
  // relies on the front segment being the earliest.
  std::stable_sort(segments_.begin(), segments_.end(), [](const Segment& a, const Segment& b) {
    return CMTimeCompare(a.target.start, b.target.start) < 0;
  });
  // asset() is null once the composition is gone; the insertion then still counts for the track
  // itself.
  if (auto composition = std::dynamic_pointer_cast<AVMutableComposition>(asset())) {
    composition->trackDidChange();
  }
  return true;
}

CMTimeRange AVMutableCompositionTrack::timeRange() const {
  CMTime end = kCMTimeZero;
  // The range starts at zero and includes gaps: segments at 0 to 5 and 7 to 9 seconds give 0 to 9.
  for (const auto& segment : segments_) end = CMTimeMaximum(end, CMTimeRangeGetEnd(segment.target));
  return CMTimeRangeMake(kCMTimeZero, end);
}

CGSize AVMutableCompositionTrack::naturalSize() const {
  return segments_.empty() ? description_.naturalSize
                           : segments_.front().sourceTrack->naturalSize();
}

std::shared_ptr<AVMutableComposition> AVMutableComposition::composition() {
  return std::make_shared<AVMutableComposition>();
}

AVMutableComposition::AVMutableComposition() {
  AVAssetContents empty;
  // A default AVAssetContents has an invalid duration, whereas an empty composition lasts zero
  // seconds.
  empty.duration = kCMTimeZero;
  setContents(std::move(empty));
}

std::shared_ptr<AVMutableCompositionTrack> AVMutableComposition::addMutableTrackWithMediaType(
    const AVMediaType& mediaType, CMPersistentTrackID preferredTrackID) {
  assertMainQueue();
  CMPersistentTrackID trackID = preferredTrackID;
  CMPersistentTrackID highest = 0;
  for (const auto& track : tracks_) {
    // A taken ID is refused with null. Asking for kCMPersistentTrackID_Invalid matches no track
    // here, since that value is replaced below before a track is made.
    if (track->trackID() == preferredTrackID) return nullptr;
    highest = std::max(highest, track->trackID());
  }
  // With tracks 1 and 5 present, the next chosen ID is 6; the first in an empty composition is 1.
  if (trackID == kCMPersistentTrackID_Invalid) trackID = highest + 1;
  AVAssetTrack::Description description;
  description.trackID = trackID;
  description.mediaType = mediaType;
  auto track =
      std::make_shared<AVMutableCompositionTrack>(std::move(description), weak_from_this());
  tracks_.push_back(track);
  trackDidChange();
  return track;
}

void AVMutableComposition::removeTrack(const std::shared_ptr<AVMutableCompositionTrack>& track) {
  assertMainQueue();
  // A track that is not in the list changes nothing. A removed track can still be edited, but no
  // longer counts in the rebuilt contents.
  tracks_.erase(std::remove(tracks_.begin(), tracks_.end(), track), tracks_.end());
  trackDidChange();
}

void AVMutableComposition::trackDidChange() {
  AVAssetContents contents;
  contents.duration = kCMTimeZero;
  for (const auto& track : tracks_) {
    contents.tracks.push_back(track);
    // The longest track sets the duration: tracks ending at 8 and 10 seconds give 10.
    contents.duration = CMTimeMaximum(contents.duration, CMTimeRangeGetEnd(track->timeRange()));
  }
  setContents(std::move(contents));
}

void AVMutableComposition::loadContents(std::function<void(AVAssetContents, NSErrorPtr)> done) {
  // The contents are already in memory, so `done` runs before this method returns and gets no
  // error.
  done(contents(), nullptr);
}
