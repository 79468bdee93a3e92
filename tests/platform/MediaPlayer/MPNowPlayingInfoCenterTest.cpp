/*
 * Checks the now-playing map held by the process-wide info center: how typed values are stored and
 * read back, and how writes replace the map and are counted. Values go in with setNowPlayingInfo
 * and come out through a lookup that names the expected type and returns a pointer, null if the
 * value is missing or of another type. The fixture resets the center around each test because its
 * map and count would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/MediaPlayer/MPMediaItemArtwork.h"
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"
#include "platform/core/TestLoop.h"

namespace {

class MPNowPlayingInfoCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { MPNowPlayingInfoCenter::resetForTesting(); }
  void TearDown() override { MPNowPlayingInfoCenter::resetForTesting(); }

  TestLoop loop;
  // Taken before SetUp resets the center and still used after a reset inside a test, so a reset
  // has to clear this object rather than replace it.
  MPNowPlayingInfoCenter& center = MPNowPlayingInfoCenter::defaultCenter();
};

}  // namespace

TEST_F(MPNowPlayingInfoCenterTest, KeepsEachValueWithItsOwnType) {
  EXPECT_FALSE(center.nowPlayingInfo().has_value());
  auto artwork = std::make_shared<MPMediaItemArtwork>(CGSizeMake(640, 360), nullptr);
  // The C++ type of each value matters, not just its number: 90.5 is stored as a double and 1.0F
  // as a float, and each must be read back as the same type.
  center.setNowPlayingInfo(MPNowPlayingInfo{
      {MPMediaItemPropertyTitle, std::string("Clip")},
      {MPMediaItemPropertyArtwork, artwork},
      {MPMediaItemPropertyPlaybackDuration, 90.5},
      {MPNowPlayingInfoPropertyPlaybackRate, 1.0F},
      {MPNowPlayingInfoPropertyIsLiveStream, false},
  });

  ASSERT_TRUE(center.nowPlayingInfo().has_value());
  const MPNowPlayingInfo& info = *center.nowPlayingInfo();
  ASSERT_NE(MPNowPlayingInfoValue<std::string>(info, MPMediaItemPropertyTitle), nullptr);
  EXPECT_EQ(*MPNowPlayingInfoValue<std::string>(info, MPMediaItemPropertyTitle), "Clip");
  auto* storedArtwork =
      MPNowPlayingInfoValue<std::shared_ptr<MPMediaItemArtwork>>(info, MPMediaItemPropertyArtwork);
  ASSERT_NE(storedArtwork, nullptr);
  // The same object comes back, not a copy of the artwork.
  EXPECT_EQ(*storedArtwork, artwork);
  EXPECT_EQ(*MPNowPlayingInfoValue<double>(info, MPMediaItemPropertyPlaybackDuration), 90.5);
  EXPECT_EQ(*MPNowPlayingInfoValue<float>(info, MPNowPlayingInfoPropertyPlaybackRate), 1.0F);
  EXPECT_EQ(*MPNowPlayingInfoValue<bool>(info, MPNowPlayingInfoPropertyIsLiveStream), false);
  // The wrong type, or a key not there, reads as missing.
  EXPECT_EQ(MPNowPlayingInfoValue<double>(info, MPNowPlayingInfoPropertyPlaybackRate), nullptr);
  EXPECT_EQ(MPNowPlayingInfoValue<std::string>(info, MPMediaItemPropertyArtist), nullptr);
}

TEST_F(MPNowPlayingInfoCenterTest, EachWriteReplacesTheWholeMapAndIsCounted) {
  center.setNowPlayingInfo(MPNowPlayingInfo{{MPMediaItemPropertyTitle, std::string("A")},
                                            {MPMediaItemPropertyArtist, std::string("B")}});
  center.setNowPlayingInfo(MPNowPlayingInfo{{MPMediaItemPropertyTitle, std::string("C")}});
  // The artist from the first write is gone, since maps are not merged.
  EXPECT_EQ(center.nowPlayingInfo()->size(), 1U);
  EXPECT_EQ(center.publishCount(), 2U);

  // An empty map is still a value, distinct from nullopt, which clears the info altogether.
  center.setNowPlayingInfo(MPNowPlayingInfo{});
  ASSERT_TRUE(center.nowPlayingInfo().has_value());
  EXPECT_TRUE(center.nowPlayingInfo()->empty());
  center.setNowPlayingInfo(std::nullopt);
  EXPECT_FALSE(center.nowPlayingInfo().has_value());

  MPNowPlayingInfoCenter::resetForTesting();
  // The old reference sees the count at zero again.
  EXPECT_EQ(center.publishCount(), 0U);
}
