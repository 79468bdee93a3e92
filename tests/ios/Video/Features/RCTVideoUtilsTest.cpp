/*
 * Exercises the subtitle, asset, artwork, chapter and track-info helpers of the video player
 * against a simulated media engine, a canned network and a temporary home directory. A typical
 * test first registers media with the engine or bytes with the network under a URL, then calls a
 * helper and compares what comes back. Helpers that return a Task make progress only when the
 * event loop runs, so their results are taken through the fixture's `run`. Log lines are part of
 * the checked behaviour: where they matter, a DiagnosticsCapture is created before the call that
 * may print.
 */
#include "ios/Video/Features/RCTVideoUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "ios/Video/Features/RCTVideoTVUtils.h"
#include "platform/Foundation/DiagnosticsCapture.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/Foundation/NSURLCatalogLoader.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/UIKit/UIImage.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestImages.h"

namespace {

// The HTTP loader and the cookie store are shared by the whole process, not owned by a test. The
// fixture therefore sets both up on construction and resets both on destruction, so that neither
// served responses nor cookies leak from one test into the next.
class RCTVideoUtilsTest : public SimEngineFixture {
 protected:
  RCTVideoUtilsTest() {
    NSURLSession::setHTTPLoader(network);
    NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
  }
  ~RCTVideoUtilsTest() override {
    NSURLSession::setHTTPLoader(nullptr);
    NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
  }

  // Drives the loop until nothing is pending and then takes the task's result. The check is an
  // EXPECT because gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns T. A task still waiting at idle is thus reported as a failure, but `result()` is
  // called on it all the same.
  template <class T>
  T run(Task<T> task) {
    loop.runUntilIdle();
    EXPECT_TRUE(task.isDone());
    return task.result();
  }

  // A subtitle file in the documents directory that the engine knows as `media`.
  std::string documentSubtitle(const std::string& name, SimMedia media) {
    const std::string path = home.path() + "/Documents/" + name;
    // The output stream below does not create missing directories and would fail without a word,
    // so the folder has to exist first.
    NSFileManager::defaultManager().createDirectoryAtPath(home.path() + "/Documents", true,
                                                          nullptr);
    std::ofstream(path) << "WEBVTT";
    // The engine looks media up by URL string, so the plain path is registered in its file URL
    // form. What the track contains comes from `media`; the bytes on disk only make the file
    // exist.
    engine->add(NSURL::fileURLWithPath(path).absoluteString(), std::move(media));
    return path;
  }

  static TextTrack textTrack(const std::string& uri, const std::string& title) {
    return TextTrack(Value{{"uri", uri}, {"title", title}, {"type", "text/vtt"}});
  }

  TemporaryHome home;
  // Initialised before the constructor body runs, which is why the body can already hand it to
  // NSURLSession. URLs that a test does not serve answer with a not-found error.
  std::shared_ptr<NSURLCatalogLoader> network = std::make_shared<NSURLCatalogLoader>();
};

TEST_F(RCTVideoUtilsTest, PrepareAssetBuildsUrlAndOptions) {
  // Two cookies for different domains: only the one whose domain covers media.example.com may end
  // up in the asset options checked further down.
  NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookie(
      {"session", "s1", ".example.com", "/", false});
  NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookie(
      {"elsewhere", "x", "other.org", "/", false});

  // An empty uri, a missing uri and a network uri that does not parse each give no asset at all,
  // rather than an asset with an unusable URL.
  EXPECT_FALSE(RCTVideoUtils::prepareAsset(VideoSource(Value{{"uri", ""}})));
  EXPECT_FALSE(RCTVideoUtils::prepareAsset(VideoSource(Value::object())));
  EXPECT_FALSE(
      RCTVideoUtils::prepareAsset(VideoSource(Value{{"uri", "not a url"}, {"isNetwork", true}})));

  // This local hides the fixture's `network` for the rest of the test. Of the five headers, two
  // survive: the values with a line break or a NUL and the name with a space are dropped one by
  // one, without rejecting the request. The NUL value is built with an explicit length of 3, since
  // a plain literal would end at "a".
  auto network = RCTVideoUtils::prepareAsset(VideoSource(Value{
      {"uri", "https://media.example.com/a.m3u8"},
      {"isNetwork", true},
      {"requestHeaders", Value::array({Value{{"key", "Authorization"}, {"value", "Bearer t"}},
                                       Value{{"key", "X-Split"}, {"value", "a\r\nHost: evil"}},
                                       Value{{"key", "X-Nul"}, {"value", std::string("a\0b", 3)}},
                                       Value{{"key", "X-Number"}, {"value", 5}},
                                       Value{{"key", "Bad Name"}, {"value", "v"}}})}}));
  ASSERT_TRUE(network);
  EXPECT_EQ(network->asset->URL().absoluteString(), "https://media.example.com/a.m3u8");
  auto headers = std::any_cast<std::map<std::string, std::string>>(
      network->assetOptions.at(AVURLAssetHTTPHeaderFieldsKey));
  EXPECT_EQ(headers,
            (std::map<std::string, std::string>{{"Authorization", "Bearer t"}, {"X-Number", "5"}}));
  auto cookies =
      std::any_cast<std::vector<NSHTTPCookie>>(network->assetOptions.at(AVURLAssetHTTPCookiesKey));
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "session");
  // The asset itself was created with the same two entries, headers and cookies, and not just the
  // returned option map.
  EXPECT_EQ(network->asset->options().size(), 2u);

  auto withoutHeaders =
      RCTVideoUtils::prepareAsset(VideoSource(Value{{"uri", "https://media.example.com/a.mp4"},
                                                    {"isNetwork", true},
                                                    {"requestHeaders", Value::array()}}));
  ASSERT_TRUE(withoutHeaders);
  // An empty header list leaves the key out instead of storing an empty map, while the cookies
  // entry is present regardless of headers.
  EXPECT_FALSE(withoutHeaders->assetOptions.contains(AVURLAssetHTTPHeaderFieldsKey));
  EXPECT_TRUE(withoutHeaders->assetOptions.contains(AVURLAssetHTTPCookiesKey));

  // A source marked as an asset keeps its URL as given and gets no options, so neither headers nor
  // cookies apply to it.
  auto asset = RCTVideoUtils::prepareAsset(
      VideoSource(Value{{"uri", "file:///media/clip.mp4"}, {"isAsset", true}}));
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->asset->URL().absoluteString(), "file:///media/clip.mp4");
  EXPECT_TRUE(asset->assetOptions.empty());

  // With neither flag set, the uri is treated as the name of a bundled resource. A name that
  // cannot be found still yields an asset, whose URL is the one for an empty path, so callers
  // cannot take a non-null result as proof that the resource exists.
  auto bundle =
      RCTVideoUtils::prepareAsset(VideoSource(Value{{"uri", "no-such-resource"}, {"type", "mp4"}}));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->asset->URL(), NSURL::fileURLWithPath(""));
}

// The composition must hold one track per kind found in the source, video before audio, and must
// not gain an empty track for a kind that is absent.
TEST_F(RCTVideoUtilsTest, MixCompositionKeepsEachKindPresent) {
  struct Case {
    SimMedia media;
    std::vector<AVMediaType> types;
  } cases[] = {
      {SimMedia().duration(10).video(640, 360).audio("en"), {AVMediaTypeVideo, AVMediaTypeAudio}},
      {SimMedia().duration(10).video(640, 360), {AVMediaTypeVideo}},
      {SimMedia().duration(10).audio("en"), {AVMediaTypeAudio}},
  };
  int n = 0;
  for (auto& c : cases) {
    // The counter gives each case its own URL, so the media registered for one case cannot answer
    // for another.
    const std::string url = "https://example.com/" + std::to_string(n++) + ".mp4";
    engine->add(url, c.media);
    auto composition = run(RCTVideoUtils::generateMixComposition(assetFor(url)));
    std::vector<AVMediaType> types;
    for (const auto& track : composition->compositionTracks()) types.push_back(track->mediaType());
    EXPECT_EQ(types, c.types) << url;
    EXPECT_EQ(seconds(composition->duration()), 10);
  }
}

// Four subtitle tracks take four paths: A is a local file that works, B does not exist, C exists
// but has zero duration and cannot be inserted, and D is remote. A and D survive in their original
// order, followed by one placeholder entry.
TEST_F(RCTVideoUtilsTest, ValidTextTracksSkipFailuresAndStayAlignedWithTheComposition) {
  engine->add("https://example.com/v.mp4", SimMedia().duration(30).video(640, 360).audio("en"));
  const std::string good = documentSubtitle("a.vtt", SimMedia().duration(30).text("en"));
  const std::string empty = documentSubtitle("empty-insert.vtt", SimMedia().duration(0).text("de"));
  engine->add("https://subs.example.com/c.vtt", SimMedia().duration(20).text("fr"));
  std::vector<TextTrack> tracks{textTrack(good, "A"), textTrack("missing.vtt", "B"),
                                textTrack(empty, "C"),
                                textTrack("https://subs.example.com/c.vtt", "D")};
  DiagnosticsCapture capture;
  auto asset = assetFor("https://example.com/v.mp4");
  auto composition = run(RCTVideoUtils::generateMixComposition(asset));
  auto valid =
      run(RCTVideoUtils::getValidTextTracks(asset, AVURLAssetOptions{}, composition, tracks));

  std::vector<std::string> titles;
  for (const auto& track : valid) titles.push_back(track.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "D", "EmptyVttFile"}));
  // The placeholder is listed among the valid tracks without adding to this count: three titles,
  // two text tracks in the composition. Entries before the placeholder line up by index with the
  // composition's text tracks, which would break if a failed track stayed in the list.
  EXPECT_EQ(composition->tracksWithMediaType(AVMediaTypeText).size(), 2u);
  // Only C prints a line. The missing file B is skipped silently.
  ASSERT_EQ(capture.standardOutput().size(), 1u);
  EXPECT_TRUE(
      capture.standardOutput()[0].starts_with("Error occurred on textTrack insert attempt: "));

  // When no track is usable the list stays empty: the placeholder is added only alongside at least
  // one real track.
  auto none = run(RCTVideoUtils::getValidTextTracks(
      asset, std::nullopt, composition, std::vector<TextTrack>{textTrack("nothing.vtt", "X")}));
  EXPECT_TRUE(none.empty());
}

TEST_F(RCTVideoUtilsTest, AFailedInsertNamesTheElementAndTheFilesURLWithoutItsQuery) {
  engine->add("https://example.com/v.mp4", SimMedia().duration(30).video(640, 360).audio("en"));
  // The zero duration makes the load succeed and the insert fail, which selects the "insert
  // attempt" message. The URL carries both a query and a fragment so that the test can show
  // neither is printed.
  engine->add("https://subs.example.com/e.vtt?token=s3cret#t", SimMedia().duration(0).text("de"));
  DiagnosticsCapture capture;
  auto asset = assetFor("https://example.com/v.mp4");
  auto composition = run(RCTVideoUtils::generateMixComposition(asset));
  auto valid = run(RCTVideoUtils::getValidTextTracks(
      asset, AVURLAssetOptions{}, composition,
      std::vector<TextTrack>{textTrack("https://subs.example.com/e.vtt?token=s3cret#t", "E")},
      "RCTVideo 7"));
  EXPECT_TRUE(valid.empty());
  ASSERT_EQ(capture.standardOutput().size(), 1u);
  const std::string line = capture.standardOutput()[0];
  EXPECT_TRUE(line.starts_with("Error occurred on textTrack insert attempt: ")) << line;
  // The closing part identifies which player element and which property the message belongs to;
  // the element's name is the last argument of the call above.
  EXPECT_TRUE(line.ends_with(" (RCTVideo 7, textTracks uri https://subs.example.com/e.vtt)"))
      << line;
  EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// A file that cannot be loaded (here larger than the player reads) is left out, and the line
// says why, without the URL's query.
TEST_F(RCTVideoUtilsTest, AFailedLoadSaysWhyAndNamesTheFilesURLWithoutItsQuery) {
  engine->add("https://example.com/v.mp4", SimMedia().duration(30).video(640, 360).audio("en"));
  // The failure carries two texts, a short description and a longer reason. The expected line
  // below contains the longer one, so the log prefers the reason when there is one.
  engine->add("https://subs.example.com/huge.vtt?token=s3cret",
              SimMedia().failWith(-1103, "resource exceeds maximum size", "NSURLErrorDomain",
                                  "The subtitle file is larger than the 16 MiB the player reads."));
  engine->add("https://subs.example.com/ok.vtt", SimMedia().duration(20).text("fr"));
  DiagnosticsCapture capture;
  auto asset = assetFor("https://example.com/v.mp4");
  auto composition = run(RCTVideoUtils::generateMixComposition(asset));
  auto valid = run(RCTVideoUtils::getValidTextTracks(
      asset, AVURLAssetOptions{}, composition,
      std::vector<TextTrack>{textTrack("https://subs.example.com/huge.vtt?token=s3cret", "H"),
                             textTrack("https://subs.example.com/ok.vtt", "F")},
      "RCTVideo 3"));
  std::vector<std::string> titles;
  for (const auto& track : valid) titles.push_back(track.title);
  // The failed first track does not stop the second, and the list still ends with the placeholder.
  EXPECT_EQ(titles, (std::vector<std::string>{"F", "EmptyVttFile"}));
  EXPECT_EQ(capture.standardOutput(),
            (std::vector<std::string>{
                "Error occurred on textTrack load attempt: The subtitle file is larger than the 16 "
                "MiB the player reads. (RCTVideo 3, textTracks uri "
                "https://subs.example.com/huge.vtt)"}));
}

TEST_F(RCTVideoUtilsTest, EmptyVttFileIsWrittenOnceWithItsExactContent) {
  auto track = RCTVideoUtils::createEmptyVttFile();
  ASSERT_TRUE(track);
  // The file belongs in the caches directory of the temporary home, so each test starts without it
  // and the first call has to create it.
  const std::string path = home.path() + "/Library/Caches/empty.vtt";
  EXPECT_EQ(track->uri, NSURL::fileURLWithPath(path).path());
  const std::string content = "WEBVTT\n\n1\n99:59:59.000 --> 99:59:59.001\n.";
  // Counting the bytes guards the exact layout: 10 up to the end of the cue number's line, 29 for
  // the timing, 1 line break and the final dot make 41, with no line break at the end.
  EXPECT_EQ(content.size(), 41u);
  EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(track->uri), content);
  EXPECT_EQ(*track->json, (Value{{"language", "disabled"},
                                 {"title", "EmptyVttFile"},
                                 {"type", "text/vtt"},
                                 {"uri", track->uri}}));

  // Replacing the content makes a rewrite visible. The second call must still return a track, but
  // has to find the existing file and leave it as it is.
  ASSERT_TRUE(NSFileManager::defaultManager().writeData("changed", track->uri, nullptr));
  ASSERT_TRUE(RCTVideoUtils::createEmptyVttFile());
  EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(track->uri), "changed");
}

TEST_F(RCTVideoUtilsTest, UrlFilePathLooksBelowTheSearchDirectory) {
  auto& files = NSFileManager::defaultManager();
  const std::string documents = files.documentsDirectory().path();
  const std::string caches = files.cachesDirectory().path();
  files.createDirectoryAtPath(documents + "/subs", true, nullptr);
  std::ofstream(documents + "/subs/a.vtt") << "x";
  std::ofstream(documents + "/b.vtt") << "x";
  std::ofstream(caches + "/c.vtt") << "x";

  // A stored path may come from another container, so what follows the directory's name is looked
  // up under the current one: ".../Documents/subs/a.vtt" becomes "subs/a.vtt" below today's
  // Documents. A path without that directory name is tried by its file name. A missing file or a
  // climb through ".." gives nothing. A file URL is taken as it stands, even though no such file
  // is created here.
  struct Case {
    std::string path;
    NSSearchPathDirectory directory;
    std::optional<std::string> found;
  } cases[] = {
      {"/var/mobile/Documents/subs/a.vtt", NSDocumentDirectory, documents + "/subs/a.vtt"},
      {"/elsewhere/b.vtt", NSDocumentDirectory, documents + "/b.vtt"},
      {"/x/Library/Caches/c.vtt", NSCachesDirectory, caches + "/c.vtt"},
      {"/x/Documents/missing.vtt", NSDocumentDirectory, std::nullopt},
      {"/x/Documents/../../../etc/passwd", NSDocumentDirectory, std::nullopt},
      {"file:///somewhere/d.vtt", NSDocumentDirectory, "/somewhere/d.vtt"},
  };
  for (const auto& c : cases) {
    auto url = RCTVideoUtils::urlFilePath(c.path, c.directory);
    EXPECT_EQ(url ? std::optional(url->path()) : std::nullopt, c.found) << c.path;
  }
}

TEST_F(RCTVideoUtilsTest, ImageMetadataIsPngOfTheFetchedImage) {
  const CGBitmap picture = solidBitmap(8, 8, 10, 200, 30);
  network->serve("https://img.example.com/a.jpg", jpegData(picture));
  // A successful response whose body is not an image, to tell a decoding failure apart from a
  // fetch failure.
  network->serve("https://img.example.com/text", NSData{'h', 'i'});
  DiagnosticsCapture capture;

  auto png = run(RCTVideoUtils::createImageMetadataItem("https://img.example.com/a.jpg"));
  ASSERT_TRUE(png);
  // The source was a JPEG, so the PNG signature at the start proves that the image was encoded
  // anew and not passed through.
  EXPECT_EQ((NSData(png->begin(), png->begin() + 4)), (NSData{0x89, 'P', 'N', 'G'}));
  EXPECT_TRUE(CGSizeEqualToSize(UIImage::imageWithData(*png)->size(), CGSizeMake(8, 8)));

  EXPECT_FALSE(run(RCTVideoUtils::createImageMetadataItem("https://img.example.com/text")));
  EXPECT_FALSE(run(RCTVideoUtils::createImageMetadataItem("not a url")));
  // This check has to come before the 404 request. Undecodable data and an invalid URL both return
  // nothing silently, and only a failed fetch writes a line.
  EXPECT_TRUE(capture.standardOutput().empty());
  EXPECT_FALSE(run(RCTVideoUtils::createImageMetadataItem("https://img.example.com/404")));
  EXPECT_EQ(capture.standardOutput(),
            (std::vector<std::string>{
                "Error fetching image data: The requested URL was not found on this server."}));
}

TEST_F(RCTVideoUtilsTest, MetadataItemsAreTaggedUnd) {
  auto items =
      RCTVideoUtils::createMetadataItems({{AVMetadataCommonIdentifierTitle, std::string("T")},
                                          {AVMetadataCommonIdentifierArtwork, NSData{1, 2}},
                                          {AVMetadataCommonIdentifierDescription, 3}});
  // An unsupported value does not remove its item. The third one stays in place without a value,
  // so the result has as many items as the input.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->stringValue(), "T");
  EXPECT_EQ(items[1]->dataValue(), (AVMetadataData{1, 2}));
  EXPECT_FALSE(items[2]->value());  // an int is not one of the platform's value kinds
  for (const auto& item : items) EXPECT_EQ(item->extendedLanguageTag(), "und");
}

namespace {
// `bytes` as a base64 data URL of the given media type.
std::string dataURL(const std::string& mediaType, const NSData& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = "data:" + mediaType + ";base64,";
  // Takes three bytes at a time into a 24-bit group, with absent bytes left as zero. Empty input
  // skips the loop and leaves only the prefix.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    for (std::size_t d = 0; d < 4; ++d) {
      // A group of n bytes yields n + 1 digits and is filled up to four with '='. For "hi", n is 2
      // and the group is 0x686900, which splits into 26, 6 and 36, giving "aGk=".
      text += d <= n ? digits[(group >> (18 - 6 * d)) & 63] : '=';
    }
  }
  return text;
}
}  // namespace

// A thumbnail or an artwork given as a data URL is read from the URL itself, like any other
// location: the image it holds becomes PNG artwork.
TEST_F(RCTVideoUtilsTest, ThumbnailsAndArtworkGivenAsDataURLsAreRead) {
  const std::string image = dataURL("image/jpeg", jpegData(solidBitmap(4, 4, 200, 10, 10)));
  auto artwork = run(RCTVideoUtils::createImageMetadataItem(image));
  ASSERT_TRUE(artwork);
  auto decoded = UIImage::imageWithData(*artwork);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size().width, 4);
  EXPECT_FALSE(run(RCTVideoUtils::createImageMetadataItem("data:text/plain,not%20an%20image")));
  // One base64 digit carries 6 bits, less than a byte, so this URL cannot be decoded and there is
  // no image to return.
  EXPECT_FALSE(run(RCTVideoUtils::createImageMetadataItem("data:;base64,A")));

  std::vector<Chapter> chapters{
      Chapter(Value{{"title", "Image"}, {"startTime", 0}, {"endTime", 10}, {"uri", image}}),
      Chapter(Value{
          {"title", "Text"}, {"startTime", 10}, {"endTime", 20}, {"uri", "data:,plain%20words"}}),
  };
  auto groups = run(RCTVideoTVUtils::makeNavigationMarkerGroups(chapters));
  ASSERT_EQ(groups.size(), 1u);
  const auto& markers = groups[0]->timedNavigationMarkers();
  ASSERT_EQ(markers.size(), 2u);
  ASSERT_EQ(markers[0]->items().size(), 2u);
  EXPECT_EQ(markers[0]->items()[1]->identifier(), AVMetadataCommonIdentifierArtwork);
  // The marker's artwork equals the bytes obtained directly from the same URL above, so chapters
  // and artwork go through the same conversion to PNG. The title comes first in the list, which
  // puts the artwork at index 1.
  EXPECT_EQ(markers[0]->items()[1]->dataValue(), std::optional<AVMetadataData>(*artwork));
  // The second chapter's data is readable text but no image, so its marker keeps the title alone.
  EXPECT_EQ(markers[1]->items().size(), 1u);
}

// One thumbnail loads, one has an invalid URL and one is not found. A chapter must keep its marker
// and its position whatever happens to its picture.
TEST_F(RCTVideoUtilsTest, ChapterMarkersKeepOrderAndFetchThumbnailsWithoutBlocking) {
  network->serve("https://img.example.com/1.jpg", jpegData(solidBitmap(4, 4, 1, 2, 3)));
  std::vector<Chapter> chapters{
      Chapter(Value{{"title", "One"},
                    {"startTime", 0},
                    {"endTime", 60},
                    {"uri", "https://img.example.com/1.jpg"}}),
      Chapter(Value{{"title", "Two"}, {"startTime", 60}, {"endTime", 90}, {"uri", "bad url"}}),
      Chapter(Value{{"title", "Three"},
                    {"startTime", 90},
                    {"endTime", 95},
                    {"uri", "https://img.example.com/404"}}),
  };
  auto task = RCTVideoTVUtils::makeNavigationMarkerGroups(chapters);
  auto groups = run(std::move(task));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(groups[0]->title());
  const auto& markers = groups[0]->timedNavigationMarkers();
  ASSERT_EQ(markers.size(), 3u);
  std::vector<std::pair<std::string, std::size_t>> seen;
  // Pairs each title with its item count: 2 means title and artwork, 1 means the title alone.
  // Comparing the whole list checks order and fallback together.
  for (const auto& marker : markers)
    seen.emplace_back(*marker->items()[0]->stringValue(), marker->items().size());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::size_t>>{
                      {"One", 2}, {"Two", 1}, {"Three", 1}}));
  // Chapter times are given in seconds and stored with a timescale of 600, so the end of the first
  // chapter at 60 is held as 36000 units.
  EXPECT_EQ(markers[0]->timeRange().start.timescale, 600);
  EXPECT_EQ(seconds(markers[0]->timeRange().start), 0);
  EXPECT_EQ(seconds(CMTimeRangeGetEnd(markers[0]->timeRange())), 60);
  EXPECT_EQ(markers[0]->items()[1]->identifier(), AVMetadataCommonIdentifierArtwork);

  // No chapters still gives one group, with no markers in it, so callers can rely on the first
  // element.
  auto none = run(RCTVideoTVUtils::makeNavigationMarkerGroups({}));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0]->timedNavigationMarkers().empty());
}

// A header value of any kind is kept; numbers and booleans go on the wire as the script
// writes them, and whatever has no such text (or would split the request) stays behind.
TEST_F(RCTVideoUtilsTest, HeaderValuesOfOtherKindsGoAsTheirText) {
  // `sent` is the expected header text, and nullopt means that the header must be left out. Whole
  // floating-point numbers lose their fraction (2.0 becomes "2"), and 1e20 is written out in
  // digits although it does not fit a 64-bit integer. Null, arrays and objects have no text, and a
  // carriage return rules a string out.
  const struct {
    Value value;
    std::optional<std::string> sent;
  } cases[] = {
      {Value(7), "7"},
      {Value(-3), "-3"},
      {Value(1.5), "1.5"},
      {Value(2.0), "2"},
      {Value(1e20), "100000000000000000000"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value("text"), "text"},
      {Value(nullptr), std::nullopt},
      {Value::array({1}), std::nullopt},
      {Value{{"a", 1}}, std::nullopt},
      {Value("a\rb"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    auto prepared = RCTVideoUtils::prepareAsset(VideoSource(
        Value{{"uri", "https://media.example.com/a.mp4"},
              {"isNetwork", true},
              {"requestHeaders", Value::array({Value{{"key", "X-Value"}, {"value", c.value}}})}}));
    ASSERT_TRUE(prepared);
    auto it = prepared->assetOptions.find(AVURLAssetHTTPHeaderFieldsKey);
    // The header under test is the only one in the source, so dropping it must remove the whole
    // option and not leave an empty map behind.
    if (!c.sent) {
      EXPECT_EQ(it, prepared->assetOptions.end());
      continue;
    }
    ASSERT_NE(it, prepared->assetOptions.end());
    using Headers = std::map<std::string, std::string>;
    EXPECT_EQ(std::any_cast<Headers>(it->second), (Headers{{"X-Value", *c.sent}}));
  }
}

TEST_F(RCTVideoUtilsTest, PlayableDurationAndSeekableRange) {
  engine->add("https://example.com/v.mp4", SimMedia().duration(100).video(640, 360));
  auto player = AVPlayer::playerWithPlayerItem(itemFor("https://example.com/v.mp4"));
  // The loop has not run yet, so the item is not ready: the duration falls back to 0 and the
  // seekable range to the zero range.
  EXPECT_EQ(RCTVideoUtils::calculatePlayableDuration(player, std::nullopt), Value(0));
  EXPECT_EQ(RCTVideoUtils::playerItemSeekableTimeRange(player), kCMTimeRangeZero);
  loop.runUntilIdle();
  auto item = player->currentItem.get();
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  auto range = [](double from, double to) {
    return CMTimeRangeFromTimeToTime(CMTimeMakeWithSeconds(from, 600),
                                     CMTimeMakeWithSeconds(to, 600));
  };
  // Two loaded stretches with a gap from 30 to 60, so that the position decides which one counts,
  // if any.
  engine->setLoadedTimeRanges(item, {range(0, 30), range(60, 90)});
  const VideoSource crop(Value{{"cropStart", 2000}, {"cropEnd", 12500}});
  const VideoSource cropStart(Value{{"cropStart", 5000}});
  // Bounds whose difference does not fit 64 bits: the difference is taken in floating point.
  const VideoSource wideCrop(
      Value{{"cropStart", -5000000000000000000LL}, {"cropEnd", 5000000000000000000LL}});
  // Position 70 lies in the second stretch and gives its end, 90, while 45 falls into the gap and
  // gives 0. Crop bounds are milliseconds. With both set, the crop's length is the answer: (12500
  // - 2000) / 1000 = 10.5. With a start alone it is subtracted from the loaded end: 30 - 5 = 25.
  // The wide crop spans 1e19 ms, which is 1e16 seconds.
  struct Case {
    double position;
    std::optional<VideoSource> source;
    Value expected;
  } cases[] = {
      {70, std::nullopt, 90.0}, {45, std::nullopt, 0}, {10, crop, 10.5},
      {10, cropStart, 25.0},    {10, wideCrop, 1e16},
  };
  for (const auto& c : cases) {
    player->seekToTime(CMTimeMakeWithSeconds(c.position, 600));
    // The seek completes on the loop. Without this step the calculation could still see the
    // previous case's position.
    loop.runUntilIdle();
    EXPECT_EQ(RCTVideoUtils::calculatePlayableDuration(player, c.source), c.expected) << c.position;
  }
  engine->setSeekableTimeRanges(item, {range(0, 100), range(100, 200)});
  // The first range is returned alone; adjoining ranges are not merged into 0 to 200.
  EXPECT_EQ(RCTVideoUtils::playerItemSeekableTimeRange(player), range(0, 100));
}

TEST_F(RCTVideoUtilsTest, TrackInfoDescribesEachOption) {
  // `defaultTrack()` applies to the track added just before it, here the French audio. This makes
  // the selected option differ from the first one.
  engine->add("https://example.com/v.mp4", SimMedia()
                                               .duration(10)
                                               .video(640, 360)
                                               .audio("en", "English")
                                               .audio("fr", "French")
                                               .defaultTrack()
                                               .text("de", "Deutsch"));
  engine->add("https://example.com/plain.mp4",
              SimMedia().duration(10).video(640, 360).withoutSelectionGroups());
  auto player = AVPlayer::playerWithPlayerItem(itemFor("https://example.com/v.mp4"));
  loop.runUntilIdle();
  auto audio = run(RCTVideoUtils::getAudioTrackInfo(player));
  ASSERT_EQ(audio.size(), 2u);
  const std::string keys[] = {"index", "title", "language", "selected"};
  for (std::size_t i = 0; i < audio.size(); ++i) {
    // Checking the size as well as the four keys means that an additional entry fails the test
    // too. The index must equal the option's position in the list.
    ASSERT_EQ(audio[i].size(), 4u);
    for (const auto& key : keys) EXPECT_TRUE(audio[i].contains(key)) << key;
    EXPECT_EQ(audio[i]["index"], i);
  }
  EXPECT_EQ(audio[0]["language"], "en");
  EXPECT_EQ(audio[0]["selected"], false);
  EXPECT_EQ(audio[1]["language"], "fr");
  EXPECT_EQ(audio[1]["selected"], true);
  auto text = run(RCTVideoUtils::getTextTrackInfo(player));
  ASSERT_EQ(text.size(), 1u);
  ASSERT_EQ(text[0].json->size(), 4u);
  EXPECT_EQ((*text[0].json)["language"], "de");
  EXPECT_EQ((*text[0].json)["selected"], false);
  EXPECT_EQ(text[0].language, "de");
  // The option's description has no type or uri entry, so these two fields of the text track stay
  // empty.
  EXPECT_EQ(text[0].type, "");
  EXPECT_EQ(text[0].uri, "");

  // The second item offers no selection groups, which must give an empty list and not an error. A
  // null player gives an empty list as well.
  player->replaceCurrentItemWithPlayerItem(itemFor("https://example.com/plain.mp4"));
  loop.runUntilIdle();
  EXPECT_TRUE(run(RCTVideoUtils::getAudioTrackInfo(player)).empty());
  EXPECT_TRUE(run(RCTVideoUtils::getTextTrackInfo(nullptr)).empty());
}

}  // namespace
