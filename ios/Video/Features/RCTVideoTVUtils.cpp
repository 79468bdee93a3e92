/*
 * Builds the system player's chapter markers, waiting for the artwork first. A coroutine wraps the
 * callback-based fetch, which counts down the outstanding requests and fills one slot per chapter;
 * after the last answer the coroutine resumes and pairs chapters with slots by index. Marker order
 * therefore follows the chapters, whichever download ends first.
 */
#include "ios/Video/Features/RCTVideoTVUtils.h"

#include "ios/Video/Features/RCTVideoUtils.h"

namespace {

using Thumbnails = std::vector<std::optional<NSData>>;

// Starts every thumbnail fetch at once; `done` runs on the main queue when the last answers,
// with the PNG bytes of each chapter in chapter order.
void fetchThumbnails(const std::vector<Chapter>& chapters, std::function<void(Thumbnails)> done) {
  // Held by the callbacks through a shared pointer, as they can outlive this function. The count
  // is a plain integer, so the callbacks must not run concurrently.
  struct Pending {
    Thumbnails thumbnails;
    std::size_t remaining = 0;
    std::function<void(Thumbnails)> done;
  };
  auto pending = std::make_shared<Pending>();
  // Every chapter gets a slot up front, so one without a usable address simply keeps its slot
  // empty.
  pending->thumbnails.resize(chapters.size());
  pending->done = std::move(done);
  std::vector<std::pair<std::size_t, NSURL>> requests;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (!chapters[i].uri) continue;
    if (auto url = NSURL::URLWithString(*chapters[i].uri)) requests.emplace_back(i, *url);
  }
  // Set before the first fetch starts, so that an early answer cannot reach zero while others are
  // still to be sent. Of three chapters where the middle one has no address, it starts at 2.
  pending->remaining = requests.size();
  // With no request no callback would ever run, and the awaiting coroutine would never resume.
  if (requests.empty()) return pending->done(std::move(pending->thumbnails));
  for (const auto& request : requests) {
    const std::size_t index = request.first;
    RCTVideoUtils::fetchImageAsPNG(request.second,
                                   [pending, index](std::optional<NSData> png, NSErrorPtr) {
                                     // A failed fetch stores an absent value and still counts
                                     // down, so it cannot hold up the others.
                                     pending->thumbnails[index] = std::move(png);
                                     if (--pending->remaining == 0)
                                       pending->done(std::move(pending->thumbnails));
                                   });
  }
}

}  // namespace

std::shared_ptr<AVTimedMetadataGroup> RCTVideoTVUtils::makeTimedMetadataGroup(
    const Chapter& chapter, const std::optional<NSData>& thumbnailPNG) {
  std::vector<std::shared_ptr<AVMetadataItem>> items{
      RCTVideoUtils::createMetadataItem(AVMetadataCommonIdentifierTitle, chapter.title)};
  // At 600 units a second, a chapter from 1.5 to 4 seconds spans 900 to 2400.
  const CMTimeRange range = CMTimeRangeFromTimeToTime(CMTimeMakeWithSeconds(chapter.startTime, 600),
                                                      CMTimeMakeWithSeconds(chapter.endTime, 600));
  if (thumbnailPNG) {
    items.push_back(
        RCTVideoUtils::createMetadataItem(AVMetadataCommonIdentifierArtwork, *thumbnailPNG));
  }
  return AVTimedMetadataGroup::make(std::move(items), range);
}

Task<std::vector<std::shared_ptr<AVNavigationMarkersGroup>>>
RCTVideoTVUtils::makeNavigationMarkerGroups(std::vector<Chapter> chapters) {
  // Named locals: g++ 12 mishandles temporaries inside a co_await expression.
  std::function<void(std::function<void(Thumbnails)>)> fetch =
      [chapters](std::function<void(Thumbnails)> done) { fetchThumbnails(chapters, done); };
  auto awaiter = awaitCompletion<Thumbnails>(std::move(fetch));
  Thumbnails thumbnails = co_await awaiter;
  std::vector<std::shared_ptr<AVTimedMetadataGroup>> markers;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // The index is in range because the fetch returns exactly as many slots as there are chapters.
    markers.push_back(makeTimedMetadataGroup(chapters[i], thumbnails[i]));
  }
  co_return std::vector<std::shared_ptr<AVNavigationMarkersGroup>>{
      AVNavigationMarkersGroup::make(std::nullopt, std::move(markers))};
}
