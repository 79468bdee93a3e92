#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"
#include "platform/engine/real/ffmpeg/FfmpegStreamInfo.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/platform/engine/real/RealTestMediaExtras.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/HlsRenditionMedia.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryHome.h"

namespace {

// An asset's contents as one line per fact, for comparing two descriptions of the same media.
std::string summary(const AVAssetContents& contents) {
  std::ostringstream out;
  out << "duration " << std::lround(CMTimeGetSeconds(contents.duration) * 100) / 100.0 << "\n";
  for (const auto& track : contents.tracks) {
    out << "track " << track->trackID() << " " << track->mediaType() << " "
        << track->languageCode().value_or("-") << " " << track->extendedLanguageTag().value_or("-")
        << " " << track->naturalSize().width << "x" << track->naturalSize().height << " "
        << (track->isPlayable() ? "playable" : "not playable");
    // A variant's bit rate, and a subtitle rendition's own playlist.
    if (const auto* info = static_cast<const FfmpegStreamInfo*>(track->engineData().get())) {
      out << " rate " << info->variantBitrate << " "
          << (info->renditionPlaylist.empty()
                  ? "-"
                  : info->renditionPlaylist.substr(info->renditionPlaylist.rfind('/') + 1));
    }
    out << "\n";
  }
  for (const auto& [characteristic, group] : contents.mediaSelectionGroups) {
    if (!group) continue;
    out << "group " << characteristic << " default "
        << (group->defaultOption() ? group->defaultOption()->trackID() : 0) << "\n";
    for (const auto& option : group->options()) {
      out << "  option " << option->trackID() << " " << option->displayName() << " "
          << option->extendedLanguageTag().value_or("-") << " titles "
          << option->commonMetadata().size() << "\n";
    }
  }
  for (const auto& item : contents.commonMetadata) {
    out << "metadata " << item->identifier().value_or("-") << " "
        << item->stringValue().value_or(
               "(" + std::to_string(item->dataValue().value_or(AVMetadataData{}).size()) +
               " bytes)")
        << "\n";
  }
  return out.str();
}

// What a loaded asset answers, as contents.
AVAssetContents contentsOf(const AVAsset& asset) {
  AVAssetContents contents;
  contents.duration = asset.duration();
  contents.tracks = asset.tracks();
  for (const auto& characteristic :
       asset.availableMediaCharacteristicsWithMediaSelectionOptions()) {
    contents.mediaSelectionGroups[characteristic] =
        asset.mediaSelectionGroupForMediaCharacteristic(characteristic);
  }
  contents.commonMetadata = asset.commonMetadata();
  return contents;
}

// The asset of an item played on the real engine is described by the mpv core that opens it,
// and the description is the one the FFmpeg probe gives of the same file.
class CoreDescriptionTest : public RealPlaybackFixture {
 protected:
  CoreDescriptionTest() : RealPlaybackFixture(Engine::Real) {}

  std::string probed(const std::string& path) {
    auto asset = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(path));
    std::optional<NSErrorPtr> answer;
    AVAssetContents probedContents;
    FfmpegProbe::probe(asset, [&](AVAssetContents contents, NSErrorPtr error) {
      probedContents = std::move(contents);
      answer = std::move(error);
    });
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer.value_or(nullptr), nullptr);
    return summary(probedContents);
  }
};

TEST_F(CoreDescriptionTest, ThePlayingCoreDescribesTheAssetAsTheProbeWould) {
  const auto& extras = RealTestMediaExtras::get();
  // Track names in an MPEG-4 file's handlers, as a saved copy carries them (mpv shows none).
  TemporaryHome home;
  const std::string named = home.path() + "/named.mp4";
  ASSERT_EQ(runFfmpeg({"-i", media.clip, "-map", "0", "-c", "copy", "-metadata:s:a:0",
                       "handler_name=Speech", "-metadata:s:a:1", "handler_name=Commentary",
                       named}),
            0);
  const struct {
    const char* name;
    std::string path;
    bool byCore;
  } cases[] = {
      {"clip: two audio languages and a subtitle", media.clip, true},
      {"index first", media.streamable, true},
      {"Matroska with track titles", extras.titledClip, true},
      {"MPEG-4 with named tracks", named, true},
      {"long clip", extras.longClip, true},
      {"audio with a cover picture: the probe reads the picture", extras.audioWithArtwork, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = itemForPath(c.path);
    auto player = settledPlayer(item);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(playbackOf(item).describedByCore(), c.byCore);
    EXPECT_EQ(summary(contentsOf(*item->asset())), probed(c.path));
    if (c.path == named) {
      EXPECT_NE(summary(contentsOf(*item->asset())).find("option 2 Speech en titles 1"), std::string::npos)
          << summary(contentsOf(*item->asset()));
    }
  }
}

// A local HLS playlist is described by the core too, of either kind: a media playlist (its
// text says it is no master playlist) and a master playlist, whose variants and renditions
// its text names over what the core opened. Either as the probe describes it.
TEST_F(CoreDescriptionTest, ALocalPlaylistIsDescribedByTheCore) {
  TemporaryHome home;
  ASSERT_EQ(runFfmpeg({"-i", media.clip, "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "hls",
                       "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                       home.path() + "/seg%d.ts", home.path() + "/index.m3u8"}),
            0);
  std::ofstream(home.path() + "/master.m3u8")
      << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=320x240\nindex.m3u8\n";
  const std::string renditions = sharedHlsRenditionMedia();
  ASSERT_FALSE(renditions.empty());
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"media playlist", home.path() + "/index.m3u8"},
      {"master playlist of one variant", home.path() + "/master.m3u8"},
      {"two variants, audio and subtitle renditions", renditions + "/master.m3u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = itemForPath(c.path);
    auto player = settledPlayer(item);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    EXPECT_TRUE(playbackOf(item).describedByCore());
    EXPECT_EQ(summary(contentsOf(*item->asset())), probed(c.path));
  }
}

// A master playlist from a server is described from its text as the HTTP layer passed it on:
// the same description as the local copy's, its subtitle rendition's playlist on the server.
TEST_F(CoreDescriptionTest, AMasterPlaylistFromAServerIsDescribedFromItsText) {
  const std::string folder = sharedHlsRenditionMedia();
  ASSERT_FALSE(folder.empty());
  FolderHttpServer server(folder);
  auto item = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(server.urlFor("master.m3u8")));
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_TRUE(playbackOf(item).describedByCore());
  EXPECT_EQ(summary(contentsOf(*item->asset())), probed(folder + "/master.m3u8"));
  std::vector<std::string> playlists;
  for (const auto& track : item->asset()->tracks()) {
    const auto* info = static_cast<const FfmpegStreamInfo*>(track->engineData().get());
    if (info && !info->renditionPlaylist.empty()) playlists.push_back(info->renditionPlaylist);
  }
  EXPECT_EQ(playlists, std::vector<std::string>{server.urlFor("subs.m3u8")});
}

}  // namespace
