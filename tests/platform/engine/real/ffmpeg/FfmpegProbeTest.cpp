/*
 * Probes real media files and checks the contents or the error that comes back. The fixture's
 * probe runs the loop until the handler has answered, and on the way checks how the answer
 * arrives: after the call has returned, once, and on the main thread. The tests then read tracks,
 * selection groups and metadata from the result, with two helpers that flatten option languages
 * and common metadata into plain values. Bad files and URLs are checked by error domain and code.
 */
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/engine/real/ffmpeg/FfmpegStreamInfo.h"
#include "tests/platform/engine/real/RealLoop.h"
#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/platform/engine/real/RealTestMediaExtras.h"

namespace {

struct Probed {
  AVAssetContents contents;
  NSErrorPtr error;
};

class FfmpegProbeTest : public ::testing::Test {
 protected:
  const RealTestMedia& media = RealTestMedia::get();
  const RealTestMediaExtras& extras = RealTestMediaExtras::get();
  ApplicationRunLoop loop;

  // Waits for the answer as a blocking call would, and checks the handler's contract for each test
  // that uses it. Without an answer it fails the expectations and returns an empty Probed.
  Probed probe(const NSURL& url, AVURLAssetOptions options = {}) {
    auto asset = AVURLAsset::URLAssetWithURL(url, std::move(options));
    std::optional<Probed> answer;
    int answers = 0;
    bool onMain = false;
    FfmpegProbe::probe(asset, [&](AVAssetContents contents, NSErrorPtr error) {
      ++answers;
      onMain = loop.isMainThread();
      answer = Probed{std::move(contents), std::move(error)};
    });
    // The loop hasn't run yet at this point, so a value here would mean that the handler was
    // called before probe returned.
    EXPECT_FALSE(answer) << "answered inside the call";
    EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
    // Counts the calls made up to the moment the loop stops.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(onMain);
    return answer.value_or(Probed{});
  }
  Probed probe(const std::string& path) { return probe(NSURL::fileURLWithPath(path)); }
};

// Lists the language tags in option order, with "-" for an option that has none. A missing group
// gives an empty list, just as a group without options does.
std::vector<std::string> optionLanguages(const AVAssetContents& contents,
                                         const AVMediaCharacteristic& characteristic) {
  std::vector<std::string> languages;
  auto it = contents.mediaSelectionGroups.find(characteristic);
  if (it == contents.mediaSelectionGroups.end()) return languages;
  for (const auto& option : it->second->options()) {
    languages.push_back(option->extendedLanguageTag().value_or("-"));
  }
  return languages;
}

// Looks at the first matching item only. The result is empty both when there is no such item and
// when that item has no string value.
std::optional<std::string> commonString(const AVAssetContents& contents,
                                        const AVMetadataIdentifier& identifier) {
  auto items = AVMetadataItem::metadataItemsFromArray(contents.commonMetadata, identifier);
  if (items.empty()) return std::nullopt;
  return items.front()->stringValue();
}

TEST_F(FfmpegProbeTest, ClipHasItsDurationTracksGroupsAndMetadata) {
  auto [contents, error] = probe(media.clip);
  ASSERT_FALSE(error) << error->description();
  EXPECT_NEAR(CMTimeGetSeconds(contents.duration), 4.0, 0.1);
  EXPECT_TRUE(contents.playable);

  std::vector<AVMediaType> types;
  for (const auto& track : contents.tracks) types.push_back(track->mediaType());
  // The order matters as well as the kinds: the checks below pick tracks by position.
  EXPECT_EQ(types, (std::vector<AVMediaType>{AVMediaTypeVideo, AVMediaTypeAudio, AVMediaTypeAudio,
                                             AVMediaTypeText}));
  const auto& video = *contents.tracks[0];
  EXPECT_EQ(video.naturalSize().width, 320);
  EXPECT_EQ(video.naturalSize().height, 240);
  EXPECT_NEAR(CMTimeGetSeconds(video.timeRange().duration), 4.0, 0.1);
  // The language code has three letters, while the extended tag is the short form, "eng" against
  // "en".
  EXPECT_EQ(contents.tracks[1]->languageCode(), "eng");
  EXPECT_EQ(contents.tracks[1]->extendedLanguageTag(), "en");
  EXPECT_EQ(contents.tracks[2]->extendedLanguageTag(), "fr");
  EXPECT_EQ(contents.tracks[1]->naturalSize().width, 0);
  // Track identifiers are the container's, unique, and each track knows its stream.
  std::vector<int> ids, streams, numbers;
  for (const auto& track : contents.tracks) {
    ids.push_back(track->trackID());
    // The engine data is untyped and the cast is unchecked: it relies on the probe having stored
    // an FfmpegStreamInfo. The assertion catches only a null pointer.
    auto info = std::static_pointer_cast<const FfmpegStreamInfo>(track->engineData());
    ASSERT_TRUE(info);
    streams.push_back(info->streamIndex);
    numbers.push_back(info->numberOfKind);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(streams, (std::vector<int>{0, 1, 2, 3}));
  // Numbers start at 1 within each kind: video 1, audio 1 and 2, text 1. Stream indices start at 0
  // over the whole container, so the French audio is stream 2, track 3 and number 2.
  EXPECT_EQ(numbers, (std::vector<int>{1, 1, 2, 1}));

  EXPECT_EQ(optionLanguages(contents, AVMediaCharacteristicAudible),
            (std::vector<std::string>{"en", "fr"}));
  EXPECT_EQ(optionLanguages(contents, AVMediaCharacteristicLegible),
            (std::vector<std::string>{"en"}));
  const auto& audible = contents.mediaSelectionGroups.at(AVMediaCharacteristicAudible);
  // Sound can't be switched off by selection and has a default option. Subtitles, checked below,
  // may be off and have no default.
  EXPECT_FALSE(audible->allowsEmptySelection());
  EXPECT_EQ(audible->defaultOption(), audible->options()[0]);
  // These tracks have no titles, so the names shown come from the languages and the options carry
  // no metadata.
  EXPECT_EQ(audible->options()[0]->displayName(), "English");
  EXPECT_EQ(audible->options()[1]->displayName(), "French");
  // Ties the option to its track: 3 is the identifier of the French audio in the list above.
  EXPECT_EQ(audible->options()[1]->trackID(), 3);
  EXPECT_TRUE(audible->options()[1]->commonMetadata().empty());
  EXPECT_TRUE(audible->options()[1]->hasMediaCharacteristic(AVMediaCharacteristicAudible));
  const auto& legible = contents.mediaSelectionGroups.at(AVMediaCharacteristicLegible);
  EXPECT_TRUE(legible->allowsEmptySelection());
  EXPECT_FALSE(legible->defaultOption());

  EXPECT_EQ(commonString(contents, AVMetadataCommonIdentifierTitle), "Test clip");
  EXPECT_FALSE(commonString(contents, AVMetadataCommonIdentifierArtist));
}

TEST_F(FfmpegProbeTest, TrackTitlesBecomeOptionTitlesAndDisplayNames) {
  auto [contents, error] = probe(extras.titledClip);
  ASSERT_FALSE(error) << error->description();
  const auto& audible = contents.mediaSelectionGroups.at(AVMediaCharacteristicAudible);
  std::vector<std::string> names, titles;
  for (const auto& option : audible->options()) {
    names.push_back(option->displayName());
    // The title must be the option's only metadata item, since the next line reads the first one.
    ASSERT_EQ(option->commonMetadata().size(), 1U);
    titles.push_back(option->commonMetadata()[0]->stringValue().value_or(""));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"English Stereo", "Version française"}));
  // A track's title serves twice, as the option's metadata and as its display name, in place of
  // the language name.
  EXPECT_EQ(titles, names);
  // "fre" is the bibliographic code of French, "ger" of German.
  EXPECT_EQ(optionLanguages(contents, AVMediaCharacteristicAudible),
            (std::vector<std::string>{"en", "fr"}));
  EXPECT_EQ(optionLanguages(contents, AVMediaCharacteristicLegible),
            (std::vector<std::string>{"de"}));
  // Titles of single tracks must not turn into a title of the whole asset.
  EXPECT_FALSE(commonString(contents, AVMetadataCommonIdentifierTitle));
}

TEST_F(FfmpegProbeTest, CoverPictureIsArtworkNotATrack) {
  auto [contents, error] = probe(extras.audioWithArtwork);
  ASSERT_FALSE(error) << error->description();
  // The picture is stored in the file beside the sound, but only the sound may be counted as a
  // track.
  ASSERT_EQ(contents.tracks.size(), 1U);
  EXPECT_EQ(contents.tracks[0]->mediaType(), AVMediaTypeAudio);
  EXPECT_EQ(commonString(contents, AVMetadataCommonIdentifierTitle), "Cover song");
  EXPECT_EQ(commonString(contents, AVMetadataCommonIdentifierArtist), "Kavri Tests");
  auto artwork = AVMetadataItem::metadataItemsFromArray(contents.commonMetadata,
                                                        AVMetadataCommonIdentifierArtwork);
  ASSERT_EQ(artwork.size(), 1U);
  auto bytes = artwork[0]->dataValue();
  ASSERT_TRUE(bytes);
  // Makes sure that the bytes read next exist.
  ASSERT_GT(bytes->size(), 8U);
  // A PNG file starts with a non-ASCII byte followed by the letters PNG, so the comparison skips
  // byte 0.
  EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG");
}

TEST_F(FfmpegProbeTest, WebVTTFileIsATimedTextTrack) {
  auto [contents, error] = probe(media.sideloadedVtt);
  ASSERT_FALSE(error) << error->description();
  ASSERT_EQ(contents.tracks.size(), 1U);
  EXPECT_EQ(contents.tracks[0]->mediaType(), AVMediaTypeText);
  // The track is usable by itself, yet the asset isn't playable, having neither picture nor sound.
  EXPECT_TRUE(contents.tracks[0]->isPlayable());
  EXPECT_FALSE(contents.playable);
  // A composition inserts the track's whole range: it must span the cues.
  EXPECT_NEAR(CMTimeGetSeconds(CMTimeRangeGetEnd(contents.tracks[0]->timeRange())), 3.0, 0.05);
}

TEST_F(FfmpegProbeTest, BadMediaAndURLsGiveErrors) {
  // Each row pairs a bad source with the exact error expected. A truncated file has its own code,
  // while corrupt, unsupported and folder share one. The URL rows need no outside server: one goes
  // to a local port expected to refuse, the other has a scheme that isn't supported.
  struct Case {
    std::string label;
    NSURL url;
    std::string domain;
    std::int64_t code;
  } cases[] = {
      {"missing", NSURL::fileURLWithPath(media.missing), "NSURLErrorDomain", -1100},
      {"corrupt", NSURL::fileURLWithPath(media.corrupt), "AVFoundationErrorDomain", -11828},
      {"truncated", NSURL::fileURLWithPath(media.truncated), "AVFoundationErrorDomain", -11829},
      {"unsupported", NSURL::fileURLWithPath(media.text), "AVFoundationErrorDomain", -11828},
      {"folder", NSURL::fileURLWithPath(media.directory), "AVFoundationErrorDomain", -11828},
      {"refused", *NSURL::URLWithString("http://127.0.0.1:1/clip.mp4"), "NSURLErrorDomain", -1004},
      {"scheme", *NSURL::URLWithString("gopher://example.invalid/clip.mp4"), "NSURLErrorDomain",
       -1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto [contents, error] = probe(c.url);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, c.domain);
    EXPECT_EQ(error->code, c.code) << error->description();
    // Both texts must be filled in, whichever domain the error comes from.
    EXPECT_FALSE(error->localizedDescription.empty());
    EXPECT_TRUE(error->localizedFailureReason.has_value());
    EXPECT_TRUE(contents.tracks.empty());
  }
}

}  // namespace
