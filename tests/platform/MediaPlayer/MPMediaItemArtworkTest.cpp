/*
 * Checks that an artwork reports the size it was made with as bounds at the origin, and calls its
 * handler anew with the exact size of each request.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/MediaPlayer/MPMediaItemArtwork.h"

TEST(MPMediaItemArtworkTest, AnswersItsBoundsAndAsksTheHandlerForEachSize) {
  std::vector<CGSize> requested;
  MPMediaItemArtwork artwork(CGSizeMake(300, 200), [&](CGSize size) {
    requested.push_back(size);
    return std::shared_ptr<UIImage>();
  });
  EXPECT_EQ(artwork.bounds(), CGRectMake(0, 0, 300, 200));
  EXPECT_EQ(artwork.imageWithSize(CGSizeMake(60, 40)), nullptr);
  artwork.imageWithSize(CGSizeMake(30, 20));
  EXPECT_EQ(requested, (std::vector<CGSize>{CGSizeMake(60, 40), CGSizeMake(30, 20)}));

  // With a null handler a request gives no image instead of calling an empty function.
  MPMediaItemArtwork withoutHandler(CGSizeZero, nullptr);
  EXPECT_EQ(withoutHandler.imageWithSize(CGSizeMake(1, 1)), nullptr);
}
