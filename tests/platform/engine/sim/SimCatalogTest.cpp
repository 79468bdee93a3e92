/*
 * Loads small JSON catalogs into the simulated engine and checks the media that come out. Each
 * test parses the text into a Value, passes it to SimCatalog::load with the fixture's engine, and
 * then looks the media up by URL. A load answers with no value on success and with a text naming
 * the mistake otherwise, so the tests check that answer before they read any media. One test goes
 * on to play an entry, to see its failure reach the player item.
 */
#include "platform/engine/sim/SimCatalog.h"

#include <gtest/gtest.h>

#include "platform/Foundation/NSBundle.h"
#include "tests/support/SimEngineFixture.h"

namespace {

// Must stay equal to the URL written out in the raw JSON strings below: media are looked up by
// URL, and a raw string cannot use the constant.
constexpr const char* kClip = "https://media.example.com/clip.mp4";

// The bundle path is static state of NSBundle and would outlive the test that sets it. Resetting
// it in the destructor also covers a test that an ASSERT ends early.
class SimCatalogTest : public SimEngineFixture {
 protected:
  ~SimCatalogTest() override { NSBundle::setMainBundlePath(""); }
};

}  // namespace

TEST_F(SimCatalogTest, EntriesBecomeMediaOfTheEngine) {
  const auto catalog = Value::parse(R"({
    "https://media.example.com/clip.mp4": {
      "duration": 12, "video": [1280, 720],
      "audio": [{"language": "en", "name": "English"}, {"language": "fr"}],
      "text": [{"language": "en", "default": true, "cues": [[1, 3, "Hello"]]}],
      "loadDelayMs": 100, "canPlayReverse": false }
  })");
  ASSERT_EQ(SimCatalog::load(*engine, catalog), std::nullopt);
  const SimMedia* media = engine->media(kClip);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->duration(), 12.0);
  // One video, two audio and one text track: 1 + 2 + 1 = 4.
  EXPECT_EQ(media->tracks().size(), 4U);
  EXPECT_EQ(media->loadDelay(), std::chrono::milliseconds(100));
  EXPECT_FALSE(media->canPlayReverse());
}

// Variants are video tracks that carry their bit rate.
TEST_F(SimCatalogTest, VariantsAreVideoTracksWithTheirBitRates) {
  const auto catalog = Value::parse(R"({"https://media.example.com/clip.mp4": {"duration": 4,
      "variants": [{"bitrate": 200000, "video": [160, 120]},
                   {"bitrate": 500000, "video": [320, 240]}]}})");
  ASSERT_EQ(SimCatalog::load(*engine, catalog), std::nullopt);
  const SimMedia* media = engine->media(kClip);
  ASSERT_NE(media, nullptr);
  // The entry has no "video" or "audio" of its own, so the two variants are the only tracks, in
  // the order the catalog lists them.
  ASSERT_EQ(media->tracks().size(), 2U);
  EXPECT_EQ(media->tracks()[0].mediaType, AVMediaTypeVideo);
  EXPECT_EQ(media->tracks()[0].dataRate, 200000);
  EXPECT_EQ(media->tracks()[1].size.width, 320);
  EXPECT_EQ(media->tracks()[1].dataRate, 500000);
}

TEST_F(SimCatalogTest, ALiveEntryDescribesItsGrowingWindow) {
  const auto catalog = Value::parse(R"({"https://media.example.com/clip.mp4":
      {"live": {"window": [0, 6], "segment": 2, "endsAt": 12}, "video": [320, 240]}})");
  ASSERT_EQ(SimCatalog::load(*engine, catalog), std::nullopt);
  const SimMedia* media = engine->media(kClip);
  ASSERT_NE(media, nullptr);
  // A live entry gives no duration, and the media reports none rather than zero; its extent is in
  // the window instead.
  EXPECT_FALSE(media->duration().has_value());
  ASSERT_TRUE(media->liveWindow().has_value());
  EXPECT_EQ(media->liveWindow()->start, 0);
  EXPECT_EQ(media->liveWindow()->end, 6);
  EXPECT_EQ(media->liveWindow()->segment, 2);
  EXPECT_EQ(media->liveWindow()->endsAt, 12);
}

// An error is described whole: its domain, code, description and failure reason, as the
// real engine reports them.
TEST_F(SimCatalogTest, FailuresCarryTheirDomainAndReason) {
  // Three kinds of failure: a fails with every field given; b has a duration of 4 s and fails at 2
  // s of playback; c gives only a code, next to discontinuities, which are kept although the entry
  // fails.
  const auto catalog = Value::parse(R"({
    "https://media.example.com/a.mp4": {"fail": {"code": -1004, "domain": "NSURLErrorDomain",
      "description": "Could not connect to the server.", "reason": "Refused."}},
    "https://media.example.com/b.mp4": {"duration": 4, "failToPlayToEndAt": {"time": 2,
      "code": -11800, "reason": "Cut short."}},
    "https://media.example.com/c.mp4": {"fail": {"code": -11829}, "discontinuities": [2, 4.5]}
  })");
  ASSERT_EQ(SimCatalog::load(*engine, catalog), std::nullopt);
  const auto& a = engine->media("https://media.example.com/a.mp4")->failure();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->domain, "NSURLErrorDomain");
  EXPECT_EQ(a->code, -1004);
  EXPECT_EQ(a->description, "Could not connect to the server.");
  EXPECT_EQ(a->reason, "Refused.");
  const auto* b = engine->media("https://media.example.com/b.mp4");
  ASSERT_TRUE(b->playFailure());
  EXPECT_EQ(b->playFailureTime(), 2.0);
  // The entry for b names neither domain nor description, so both are filled in with defaults; the
  // code and reason are its own.
  EXPECT_EQ(b->playFailure()->domain, "AVFoundationErrorDomain");
  EXPECT_EQ(b->playFailure()->description, "Playback failed");
  EXPECT_EQ(b->playFailure()->reason, "Cut short.");
  const auto& c = engine->media("https://media.example.com/c.mp4")->failure();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->domain, "AVFoundationErrorDomain");
  // Unlike the domain, a reason left out has no default: it stays absent.
  EXPECT_EQ(c->reason, std::nullopt);
  EXPECT_EQ(engine->media("https://media.example.com/c.mp4")->discontinuities(),
            (std::vector<double>{2, 4.5}));

  // The item learns of the failure only as the loop runs, so the loop must go idle before the
  // error is read. The catalog's "reason" arrives as localizedFailureReason.
  auto item = itemFor("https://media.example.com/a.mp4");
  auto player = AVPlayer::playerWithPlayerItem(item);
  loop.runUntilIdle();
  ASSERT_TRUE(item->error());
  EXPECT_EQ(item->error()->domain, "NSURLErrorDomain");
  EXPECT_EQ(item->error()->localizedFailureReason, "Refused.");
}

TEST_F(SimCatalogTest, ABareFileNameIsAResourceOfTheApplicationsBundle) {
  NSBundle::setMainBundlePath("/opt/kavri");
  ASSERT_EQ(SimCatalog::load(*engine, Value::parse(R"({"sample.mp4": {"duration": 5}})")),
            std::nullopt);
  EXPECT_NE(engine->media("file:///opt/kavri/resources/sample.mp4"), nullptr);
  EXPECT_EQ(engine->media("sample.mp4"), nullptr);
}

TEST_F(SimCatalogTest, AMistakeIsNamedAndNothingIsAdded) {
  // Each problem is only a part of the expected message, which is why the "long" duration can list
  // just the key's path. Numbers are not taken for booleans (1 and 0 are refused), and a code can
  // fail in two ways: 0.5 is not whole, while 18446744073709551615 is whole but out of range.
  const struct {
    const char* catalog;
    const char* problem;
  } cases[] = {
      {R"([1, 2])", "a media catalog is a map of URL to media"},
      {R"({"https://a.example/x": {"duraton": 3}})",
       "\"https://a.example/x\" has an unknown key \"duraton\""},
      {R"({"https://a.example/x": {"duration": "long"}})", "\"https://a.example/x\".duration"},
      {R"({"https://a.example/x": {"fail": 1}})", "\"https://a.example/x\".fail must be a map"},
      {R"({"https://a.example/x": {"fail": {"code": -1.1e32}}})",
       "\"https://a.example/x\".fail.code must be a whole number"},
      {R"({"https://a.example/x": {"fail": {"code": 18446744073709551615}}})",
       "\"https://a.example/x\".fail.code is out of range"},
      {R"({"https://a.example/x": {"audio": [{"default": 1}]}})",
       "\"https://a.example/x\".audio.default must be true or false"},
      {R"({"https://a.example/x": {"text": [{"default": "yes"}]}})",
       "\"https://a.example/x\".text.default must be true or false"},
      {R"({"https://a.example/x": {"failToPlayToEndAt": {"time": 1, "code": 0.5}}})",
       "\"https://a.example/x\".failToPlayToEndAt.code must be a whole number"},
      {R"({"https://a.example/x": {"canPlayReverse": 0}})",
       "\"https://a.example/x\".canPlayReverse must be true or false"},
      {R"({"https://a.example/x": {"fail": {"code": 1, "time": 2}}})",
       "\"https://a.example/x\".fail has an unknown key \"time\""},
      {R"({"https://a.example/x": {"fail": {"code": 1, "reason": 2}}})",
       "\"https://a.example/x\".fail.reason must be a string"},
      {R"({"https://a.example/x": {"live": {"window": 3}}})",
       "\"https://a.example/x\".live.window must be [start, end]"},
      {R"({"https://a.example/x": {"live": {"window": [0, 1], "grow": 1}}})",
       "\"https://a.example/x\".live has an unknown key \"grow\""},
      {R"({"https://a.example/x": {"variants": [{"bitrate": 1}]}})",
       "\"https://a.example/x\".variants holds {\"bitrate\", \"video\": [width, height]} maps"},
      {R"({"https://a.example/x": {"variants": [{"bitrate": 1, "video": [1, 1], "size": 2}]}})",
       "\"https://a.example/x\".variants has an unknown key \"size\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalog);
    const auto problem = SimCatalog::load(*engine, Value::parse(c.catalog));
    // Must hold before the text is dereferenced below; a catalog accepted by mistake ends the
    // whole test here, and the trace tells which one it was.
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
  }
  // The good entry before a bad one is not added either.
  EXPECT_TRUE(SimCatalog::load(
      *engine,
      Value::parse(R"({"https://ok.example/y": {"duration": 1}, "https://b.example/z": 0})")));
  // The second entry is the number 0 instead of a map, so the load reports a problem, and the
  // first, valid on its own, must remain unknown to the engine.
  EXPECT_EQ(engine->media("https://ok.example/y"), nullptr);
}

// An unreadable file is reported the same way as a bad entry, as a returned text. The path must
// not exist on the machine running the test.
TEST_F(SimCatalogTest, AMissingFileIsNamed) {
  EXPECT_NE(SimCatalog::loadFile(*engine, "/nonexistent/catalog.json")->find("cannot read"),
            std::string::npos);
}
