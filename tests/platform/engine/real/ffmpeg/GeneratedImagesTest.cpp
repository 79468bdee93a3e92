// The platform's image codec and photo library on files the ffmpeg command made, as the
// application meets them: posters and artwork, videos in the library folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Photos/PHPhotoLibrary.h"
#include "platform/UIKit/ImageCodec.h"
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"
#include "tests/platform/engine/real/RealLoop.h"
#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/platform/engine/real/RealTestMediaExtras.h"
#include "tests/platform/engine/real/ffmpeg/MediaReadBack.h"
#include "tests/support/TemporaryHome.h"

namespace {

NSData bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return NSData(std::istreambuf_iterator<char>(in), {});
}

// Both files come from the shared test media, so any difference between the two bitmaps comes from
// the codec or from JPEG's losses. The pointers are asserted first because the loop below
// dereferences them.
TEST(GeneratedImagesTest, ImageCodecDecodesFfmpegJpegAndPngAndItsPngReadsBack) {
  const auto& media = RealTestMediaExtras::get();
  auto png = decodeImage(bytesOf(media.png));
  auto jpeg = decodeImage(bytesOf(media.jpeg));
  ASSERT_TRUE(png);
  ASSERT_TRUE(jpeg);
  for (const auto* bitmap : {&*png, &*jpeg}) {
    EXPECT_EQ(bitmap->width, 64);
    EXPECT_EQ(bitmap->height, 48);
  }
  // The JPEG is the PNG compressed: the same picture to within its losses.
  double difference = 0;
  // One index walks both pixel buffers, which works because the two pictures have the same
  // dimensions.
  for (std::size_t i = 0; i < png->pixels.size(); ++i) {
    difference += std::abs(static_cast<int>(png->pixels[i]) - static_cast<int>(jpeg->pixels[i]));
  }
  // The sum divided by the number of stored components is a mean error: 12.0 allows an average of
  // 12 levels out of 255, while single pixels at sharp edges may differ by more.
  EXPECT_LT(difference / static_cast<double>(png->pixels.size()), 12.0);

  // Our PNG is lossless and FFmpeg reads it as a 64x48 picture.
  auto encoded = encodePNG(*png);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(decodeImage(*encoded)->pixels, png->pixels);
  TemporaryHome home;
  const std::string path = home.path() + "/again.png";
  // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
  // flushed and the file closed before libavformat opens it below.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(encoded->data()),
             static_cast<std::streamsize>(encoded->size()));
  auto readBack = MediaReadBack::read(path);
  ASSERT_TRUE(readBack.opened);
  ASSERT_EQ(readBack.streams.size(), 1U);
  EXPECT_EQ(readBack.streams[0].codec, "png");
  EXPECT_EQ(readBack.streams[0].width, 64);
  EXPECT_EQ(readBack.streams[0].height, 48);
}

TEST(GeneratedImagesTest, PhotoLibraryFolderVideoProbes) {
  TemporaryHome home;
  ApplicationRunLoop loop;
  const auto folder = std::filesystem::path(home.path()) / "Library" / "Photos";
  std::filesystem::create_directories(folder);
  // The local identifier is the file's name without its extension: "holiday-1" finds
  // holiday-1.mp4, and "holiday-2", which has no file, finds nothing.
  std::filesystem::copy_file(RealTestMedia::get().clip, folder / "holiday-1.mp4");
  auto url = PHPhotoLibrary::sharedPhotoLibrary().videoURLForLocalIdentifier("holiday-1");
  ASSERT_TRUE(url);
  EXPECT_FALSE(PHPhotoLibrary::sharedPhotoLibrary().videoURLForLocalIdentifier("holiday-2"));
  // Two levels of emptiness: no value means the probe has not answered yet, while a value holding
  // a null error means it answered with success.
  std::optional<NSErrorPtr> answer;
  AVAssetContents contents;
  FfmpegProbe::probe(AVURLAsset::URLAssetWithURL(*url), [&](AVAssetContents c, NSErrorPtr e) {
    contents = std::move(c);
    answer = e;
  });
  // The probe's answer is awaited by running the loop; the contents and the error may be looked at
  // only once this has returned true.
  ASSERT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  ASSERT_FALSE(*answer) << (*answer)->description();
  EXPECT_NEAR(CMTimeGetSeconds(contents.duration), 4.0, 0.1);
}

}  // namespace
