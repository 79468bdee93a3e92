#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/AVFoundation/AVAssetContents.h"
#include "platform/Foundation/NSError.h"

// Media that can be played: a URL asset or a composition. Its contents are loaded once, on
// the first asynchronous load (or when an item of it is put in a player); every load after
// that answers from what was found. Main queue only.
//
// Every completion runs on the main queue, never inside the call that asked for it, with
// either the result or an error (the asset could not be loaded).
//
// The synchronous accessors answer what is loaded: before loading has finished they give
// an invalid duration and empty lists (the device would block until loaded; the component
// reads them only once its item is ready to play).
class AVAsset : public std::enable_shared_from_this<AVAsset> {
 public:
  using Tracks = std::vector<std::shared_ptr<AVAssetTrack>>;
  using TracksCompletion = std::function<void(Tracks, NSErrorPtr)>;
  using GroupCompletion = std::function<void(std::shared_ptr<AVMediaSelectionGroup>, NSErrorPtr)>;
  using DurationCompletion = std::function<void(CMTime, NSErrorPtr)>;
  using LoadCompletion = std::function<void(NSErrorPtr)>;

  virtual ~AVAsset() = default;
  AVAsset(const AVAsset&) = delete;
  AVAsset& operator=(const AVAsset&) = delete;

  CMTime duration() const { return contents_.duration; }
  const Tracks& tracks() const { return contents_.tracks; }
  Tracks tracksWithMediaType(const AVMediaType& mediaType) const;
  std::shared_ptr<AVAssetTrack> trackWithTrackID(CMPersistentTrackID trackID) const;
  const std::vector<std::shared_ptr<AVMetadataItem>>& commonMetadata() const {
    return contents_.commonMetadata;
  }
  std::shared_ptr<AVMediaSelectionGroup> mediaSelectionGroupForMediaCharacteristic(
      const AVMediaCharacteristic& characteristic) const;
  // The characteristics that have a media selection group.
  std::vector<AVMediaCharacteristic> availableMediaCharacteristicsWithMediaSelectionOptions() const;
  bool isPlayable() const { return loaded_ && !loadError_ && contents_.playable; }
  // Answers from what is loaded: an asset not loaded yet counts as exportable.
  bool isExportable() const { return !loaded_ || (!loadError_ && contents_.exportable); }

  // Loads the contents (once) and then answers. Tracks of a type: possibly empty. Group: null
  // when the asset has no group for the characteristic (not an error).
  void loadTracksWithMediaType(const AVMediaType& mediaType, TracksCompletion completion);
  void loadMediaSelectionGroupForMediaCharacteristic(const AVMediaCharacteristic& characteristic,
                                                     GroupCompletion completion);
  void loadDuration(DurationCompletion completion);
  // Loads everything; the error is null on success.
  void loadValuesAsynchronously(LoadCompletion completion);

  bool isLoaded() const { return loaded_; }
  const NSErrorPtr& loadError() const { return loadError_; }

 protected:
  AVAsset() = default;
  // Finds out the contents; calls `done` once, on the main queue.
  virtual void loadContents(std::function<void(AVAssetContents, NSErrorPtr)> done) = 0;
  // Replaces the contents and marks them loaded (compositions as they are edited).
  void setContents(AVAssetContents contents);
  const AVAssetContents& contents() const { return contents_; }

 private:
  void finishLoading(AVAssetContents contents, NSErrorPtr error);

  AVAssetContents contents_;
  bool loaded_ = false;
  bool loading_ = false;
  NSErrorPtr loadError_;
  std::vector<LoadCompletion> waiting_;
};
