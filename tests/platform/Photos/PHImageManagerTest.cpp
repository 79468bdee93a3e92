/*
 * Checks that a video is found by identifier in two places, the library's catalog and the movie
 * files in Library/Photos under the home folder, and that the answer arrives through the loop.
 * Each test fetches assets first, requests the video of the first one, then runs the loop until
 * the handler has been called. The library is one shared object, so the fixture empties it before
 * and after each test.
 */
#include "platform/Photos/PHImageManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/Photos/PHPhotoLibrary.h"
#include "platform/core/TestLoop.h"
#include "tests/support/TemporaryHome.h"

namespace {

class PHImageManagerTest : public testing::Test {
 protected:
  PHImageManagerTest() { library.removeAllVideos(); }
  ~PHImageManagerTest() override { library.removeAllVideos(); }

  // The URL of the asset the manager answers for `identifier`, or absent.
  std::optional<std::string> requestedURL(const std::string& identifier) {
    auto assets = PHAsset::fetchAssetsWithLocalIdentifiers({identifier}, std::nullopt);
    // An identifier that matches nothing stops here, so the expectations about the handler below
    // apply to fetched assets only.
    if (assets.empty()) return std::nullopt;
    std::optional<std::string> url;
    bool answered = false;
    PHCachingImageManager manager;
    manager.requestAVAssetForVideo(
        assets.front(), PHVideoRequestOptions{true},
        [&](std::shared_ptr<AVAsset> asset, PHImageManager::Info) {
          answered = true;
          if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(asset)) {
            url = urlAsset->URL().absoluteString();
          }
        });
    // The handler must wait for the loop. It writes to locals by reference, so the loop has to run
    // before this method returns.
    EXPECT_FALSE(answered);
    loop.runUntilIdle();
    EXPECT_TRUE(answered);
    return url;
  }

  TestLoop loop;
  TemporaryHome home;
  PHPhotoLibrary& library = PHPhotoLibrary::sharedPhotoLibrary();
};

TEST_F(PHImageManagerTest, CatalogAndFolderVideosAreFoundByIdentifier) {
  library.addVideo("ABC-1", *NSURL::URLWithString("https://example.com/abc.mp4"));
  const std::string folder = home.path() + "/Library/Photos";
  ASSERT_TRUE(NSFileManager::defaultManager().createDirectoryAtPath(folder, true, nullptr));
  std::ofstream(folder + "/holiday.mov") << "x";

  // A folder video is known by its file name without the extension. "../Photos/holiday" would lead
  // to the same file if it were joined to the folder path, yet it must find nothing.
  struct Case {
    std::string identifier;
    std::optional<std::string> url;
  } cases[] = {
      {"ABC-1", "https://example.com/abc.mp4"},
      {"holiday", NSURL::fileURLWithPath(folder + "/holiday.mov").absoluteString()},
      {"unknown", std::nullopt},
      {"../Photos/holiday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(requestedURL(c.identifier), c.url);
  }
}

TEST_F(PHImageManagerTest, VideoRemovedAfterFetchAnswersNoAsset) {
  library.addVideo("gone", *NSURL::URLWithString("https://example.com/gone.mp4"));
  auto assets = PHAsset::fetchAssetsWithLocalIdentifiers({"gone", "missing"}, std::nullopt);
  ASSERT_EQ(assets.size(), 1u);
  // The fetched asset outlives its catalog entry, so the request must still answer, with a null
  // asset and an error entry.
  library.removeAllVideos();
  bool answeredNull = false;
  PHImageManager::defaultManager().requestAVAssetForVideo(
      assets.front(), {}, [&](std::shared_ptr<AVAsset> asset, PHImageManager::Info info) {
        answeredNull = !asset && info.contains("PHImageErrorKey");
      });
  loop.runUntilIdle();
  EXPECT_TRUE(answeredNull);
}

}  // namespace
