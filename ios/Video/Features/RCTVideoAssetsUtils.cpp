/*
 * Folds a missing asset and a failed load into one absent result, while an empty list still means
 * that loading succeeded.
 */
#include "ios/Video/Features/RCTVideoAssetsUtils.h"

#include "platform/AVFoundation/AVAsyncLoading.h"

Task<std::optional<AVAsset::Tracks>> RCTVideoAssetsUtils::getTracks(std::shared_ptr<AVAsset> asset,
                                                                    AVMediaType mediaType) {
  if (!asset) co_return std::nullopt;
  auto loaded = co_await awaitTracksWithMediaType(asset, mediaType);
  if (loaded.error) co_return std::nullopt;
  co_return std::move(loaded.value);
}
