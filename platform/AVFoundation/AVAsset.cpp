/*
 * Answers track, selection group and duration queries from one contents record. The typed loaders
 * all go through loadValuesAsynchronously, which starts the load once and keeps completions
 * waiting while it runs; finishLoading then stores the result and releases them as main queue
 * jobs. setContents can fill the record directly, which also answers anyone waiting.
 */
#include "platform/AVFoundation/AVAsset.h"

#include "platform/core/Dispatch.h"

AVAsset::Tracks AVAsset::tracksWithMediaType(const AVMediaType& mediaType) const {
  Tracks result;
  for (const auto& track : contents_.tracks) {
    if (track->mediaType() == mediaType) result.push_back(track);
  }
  return result;
}

std::shared_ptr<AVAssetTrack> AVAsset::trackWithTrackID(CMPersistentTrackID trackID) const {
  for (const auto& track : contents_.tracks) {
    if (track->trackID() == trackID) return track;
  }
  return nullptr;
}

std::shared_ptr<AVMediaSelectionGroup> AVAsset::mediaSelectionGroupForMediaCharacteristic(
    const AVMediaCharacteristic& characteristic) const {
  auto it = contents_.mediaSelectionGroups.find(characteristic);
  return it == contents_.mediaSelectionGroups.end() ? nullptr : it->second;
}

std::vector<AVMediaCharacteristic> AVAsset::availableMediaCharacteristicsWithMediaSelectionOptions()
    const {
  std::vector<AVMediaCharacteristic> result;
  for (const auto& [characteristic, group] : contents_.mediaSelectionGroups) {
    // A characteristic stored with a null group is left out, in line with the lookup above, which
    // gives null for it.
    if (group) result.push_back(characteristic);
  }
  return result;
}

void AVAsset::loadValuesAsynchronously(LoadCompletion completion) {
  assertMainQueue();
  if (loaded_) {
    // The error is read when the job runs, so a setContents made in between turns a failed load
    // into a success. Holding self keeps the asset alive until then.
    DispatchQueue::main().async([self = shared_from_this(), completion = std::move(completion)] {
      completion(self->loadError_);
    });
    return;
  }
  waiting_.push_back(std::move(completion));
  if (loading_) return;
  // Set before loadContents, which may finish at once: finishLoading clears the flag, and setting
  // it afterwards would leave it true.
  loading_ = true;
  loadContents([self = shared_from_this()](AVAssetContents contents, NSErrorPtr error) {
    self->finishLoading(std::move(contents), std::move(error));
  });
}

void AVAsset::finishLoading(AVAssetContents contents, NSErrorPtr error) {
  // A load that ends after setContents has supplied the contents is ignored, so it cannot
  // overwrite them.
  if (loaded_) return;
  contents_ = std::move(contents);
  loadError_ = std::move(error);
  loaded_ = true;
  loading_ = false;
  // Always a job of its own: a load that finishes at once must not answer inside the call.
  for (auto& completion : std::exchange(waiting_, {})) {
    DispatchQueue::main().async([self = shared_from_this(), completion = std::move(completion)] {
      completion(self->loadError_);
    });
  }
}

void AVAsset::setContents(AVAssetContents contents) {
  contents_ = std::move(contents);
  loadError_ = nullptr;
  // The first edit goes through finishLoading to answer waiting callers; later edits only replace
  // the contents and clear the error.
  if (!loaded_) finishLoading(contents_, nullptr);
}

void AVAsset::loadTracksWithMediaType(const AVMediaType& mediaType, TracksCompletion completion) {
  loadValuesAsynchronously([self = shared_from_this(), mediaType,
                            completion = std::move(completion)](const NSErrorPtr& error) {
    if (error) return completion({}, error);
    // The tracks are filtered when the answer is delivered, so they reflect the contents at that
    // moment, not at the request.
    completion(self->tracksWithMediaType(mediaType), nullptr);
  });
}

void AVAsset::loadMediaSelectionGroupForMediaCharacteristic(
    const AVMediaCharacteristic& characteristic, GroupCompletion completion) {
  loadValuesAsynchronously([self = shared_from_this(), characteristic,
                            completion = std::move(completion)](const NSErrorPtr& error) {
    if (error) return completion(nullptr, error);
    completion(self->mediaSelectionGroupForMediaCharacteristic(characteristic), nullptr);
  });
}

void AVAsset::loadDuration(DurationCompletion completion) {
  loadValuesAsynchronously(
      [self = shared_from_this(), completion = std::move(completion)](const NSErrorPtr& error) {
        if (error) return completion(kCMTimeInvalid, error);
        completion(self->duration(), nullptr);
      });
}
