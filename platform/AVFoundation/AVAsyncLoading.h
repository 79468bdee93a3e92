#pragma once

#include <memory>
#include <utility>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/core/Task.h"

// Awaitable forms of the asset's asynchronous loads, for Task coroutines:
//
//   auto [tracks, error] = co_await awaitTracksWithMediaType(asset, AVMediaTypeVideo);
//
// The task resumes on the main queue with the value, or with an error (and an empty value)
// when the asset cannot be loaded.
template <class T>
struct AVLoadResult {
  T value{};
  NSErrorPtr error;
};

inline CompletionAwaiter<AVLoadResult<AVAsset::Tracks>> awaitTracksWithMediaType(
    std::shared_ptr<AVAsset> asset, AVMediaType mediaType) {
  using Result = AVLoadResult<AVAsset::Tracks>;
  return awaitCompletion<Result>([asset = std::move(asset), mediaType = std::move(mediaType)](
                                     std::function<void(Result)> done) {
    asset->loadTracksWithMediaType(mediaType, [done](AVAsset::Tracks tracks, NSErrorPtr error) {
      done(Result{std::move(tracks), std::move(error)});
    });
  });
}

inline CompletionAwaiter<AVLoadResult<std::shared_ptr<AVMediaSelectionGroup>>>
awaitMediaSelectionGroupForMediaCharacteristic(std::shared_ptr<AVAsset> asset,
                                               AVMediaCharacteristic characteristic) {
  using Result = AVLoadResult<std::shared_ptr<AVMediaSelectionGroup>>;
  return awaitCompletion<Result>(
      [asset = std::move(asset),
       characteristic = std::move(characteristic)](std::function<void(Result)> done) {
        asset->loadMediaSelectionGroupForMediaCharacteristic(
            characteristic, [done](std::shared_ptr<AVMediaSelectionGroup> group, NSErrorPtr error) {
              done(Result{std::move(group), std::move(error)});
            });
      });
}

inline CompletionAwaiter<AVLoadResult<CMTime>> awaitDuration(std::shared_ptr<AVAsset> asset) {
  using Result = AVLoadResult<CMTime>;
  return awaitCompletion<Result>([asset = std::move(asset)](std::function<void(Result)> done) {
    asset->loadDuration([done](CMTime duration, NSErrorPtr error) {
      done(Result{duration, std::move(error)});
    });
  });
}
