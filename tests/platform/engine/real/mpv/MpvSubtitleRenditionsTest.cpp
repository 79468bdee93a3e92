#include "platform/engine/real/mpv/MpvSubtitleRenditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cue = MpvSubtitleRenditions::Cue;
using Texts = std::vector<std::string>;

// Cues at 1-2 s ("one"), 2.5-2.7 s ("two", shorter than mpv's reports are apart) and
// 4-6 s ("three") with 5-7 s ("four") over it.
const std::vector<Cue> kCues = {{1, 2, "one"}, {2.5, 2.7, "two"}, {4, 6, "three"}, {5, 7, "four"}};

// As the position passes them, every cue is delivered, however far apart the positions
// are; a position told late changes nothing; after a seek the clock starts again.
TEST(MpvSubtitleRenditionsTest, TheCueClockDeliversEveryCueThePositionPasses) {
  MpvSubtitleRenditions renditions;
  struct Step {
    double position;
    Texts texts;
    bool restart = false;
  };
  const std::vector<Step> steps = {
      {0.5, {""}},
      {1.5, {"one", "one"}},
      // "one" ended, then "two" began and ended, between the reports: each change in turn.
      {3.0, {"", "two", "", ""}},
      {2.9, {}},               // late
      // "four" began while "three" was under way: both lines from then on.
      {5.5, {"three", "three\nfour", "three\nfour"}},
      {1.2, {"one"}, true},  // a seek back: the text of the moment only
      {1.4, {"one"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position);
    if (step.restart) renditions.restartClock();
    EXPECT_EQ(renditions.advance(kCues, step.position), step.texts);
  }
}

// The renditions are requested once; the item waits until every one is added (or could not
// be); a rendition that could not be read is an empty document whose track keeps its place.
TEST(MpvSubtitleRenditionsTest, TheItemWaitsForEveryRendition) {
  MpvSubtitleRenditions renditions;
  EXPECT_FALSE(renditions.loading());
  EXPECT_TRUE(renditions.request(2));
  EXPECT_FALSE(renditions.request(2));
  EXPECT_TRUE(renditions.loading());
  const std::string segment = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n";
  const auto documents =
      renditions.documentsOf(MpvSubtitleRenditions::assemble({{segment}, {}}, 0));
  ASSERT_EQ(documents.size(), 2U);
  EXPECT_NE(documents[0].find("Hello"), std::string::npos);
  EXPECT_TRUE(renditions.any());
  ASSERT_NE(renditions.cues(0), nullptr);
  ASSERT_EQ(renditions.cues(0)->size(), 1U);
  EXPECT_EQ(renditions.cues(0)->front().text, "Hello");
  ASSERT_NE(renditions.cues(1), nullptr);
  EXPECT_TRUE(renditions.cues(1)->empty());
  EXPECT_EQ(renditions.cues(2), nullptr);
  renditions.added();
  EXPECT_TRUE(renditions.loading());
  renditions.added();
  EXPECT_FALSE(renditions.loading());
  renditions.added();
  EXPECT_FALSE(renditions.loading());
}

// mpv numbers the renditions' tracks as it finishes adding each: every rendition's id is the
// one of the external subtitle track added under its title, whatever order mpv added them in;
// one that was not added, or that mpv does not list, has none. Neither a track of the stream
// nor another kind of track with the same title is taken for it.
TEST(MpvSubtitleRenditionsTest, EachRenditionsTrackIsFoundByItsTitle) {
  MpvSubtitleRenditions renditions;
  renditions.request(3);
  const auto documents = renditions.documentsOf(MpvSubtitleRenditions::assemble(
      {{"WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nEnglish\n"},
       {"WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nFrench\n"},
       {"WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nGerman\n"}},
      0));
  ASSERT_EQ(documents.size(), 3U);
  EXPECT_TRUE(documents[0].starts_with("memory://WEBVTT"));
  EXPECT_NE(documents[1].find("French"), std::string::npos);
  EXPECT_NE(MpvSubtitleRenditions::titleOf(0), MpvSubtitleRenditions::titleOf(1));
  renditions.notAdded(2);
  using Track = MpvSubtitleRenditions::ListedTrack;
  const auto title = &MpvSubtitleRenditions::titleOf;
  const std::vector<Track> tracks{
      Track{1, "sub", false, title(0)},
      Track{2, "audio", true, title(1)},
      Track{std::nullopt, "sub", true, title(1)},
      Track{2, "sub", true, title(1)},
      Track{3, "sub", true, title(0)},
      Track{4, "sub", true, title(2)}};
  EXPECT_EQ(renditions.trackIds(tracks), (std::vector<std::optional<int>>{3, 2, std::nullopt}));
  EXPECT_EQ(renditions.trackIds({}),
            (std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace
