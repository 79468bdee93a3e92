#include "platform/engine/real/mpv/MpvTrackChoice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What mpv is told as the item's choice changes, and when its playlist reader must fetch
// the new renditions: only a reader that fetches as it goes, only when mpv reads another
// track than the one chosen, never for subtitle renditions (loaded whole), and not for
// audio mpv already chose itself before the asset's tracks were known.
TEST(MpvTrackChoiceTest, ASwitchSendsWhatChangedAndRefetchesOnlyWhatMpvMustRead) {
  struct Case {
    const char* name;
    std::string audio, subtitle, video;
    bool fetching = true;
    bool renditions = false;
    std::map<std::string, std::string> mpvTracks;  // mpv's current track of each kind
    std::optional<std::string> sentAudio, sentSubtitle, sentVideo;
    bool variantSwitched = false;
    bool refetch = false;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"nothing changed", "1", "no", "auto", true, false, {}, {}, {}, {}, false, false, {}},
      {"mpv's own audio choice", "2", "no", "auto", true, false, {}, {}, {}, {}, false, false, {}},
      {"another audio track",
       "1",
       "no",
       "auto",
       true,
       false,
       {{"current-tracks/audio/id", "2"}},
       "1",
       {},
       {},
       false,
       true,
       {"current-tracks/audio/id"}},
      {"another audio track, mpv reads it already",
       "1",
       "no",
       "auto",
       true,
       false,
       {{"current-tracks/audio/id", "1"}},
       "1",
       {},
       {},
       false,
       false,
       {"current-tracks/audio/id"}},
      {"a local file fetches nothing",
       "1",
       "3",
       "auto",
       false,
       false,
       {},
       "1",
       "3",
       {},
       false,
       false,
       {}},
      {"a subtitle rendition", "2", "3", "auto", true, true, {}, {}, "3", {}, false, false, {}},
      {"a subtitle track of the playlist",
       "2",
       "3",
       "auto",
       true,
       false,
       {{"current-tracks/sub/id", "no"}},
       {},
       "3",
       {},
       false,
       true,
       {"current-tracks/sub/id"}},
      {"the first variant",
       "2",
       "no",
       "4",
       true,
       false,
       {{"current-tracks/video/id", "4"}},
       {},
       {},
       "4",
       false,
       false,
       {"current-tracks/video/id"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MpvTrackChoice tracks;
    tracks.audio = c.name == std::string("nothing changed") ? "1" : "auto";
    tracks.subtitle = "no";
    std::vector<std::string> asked;
    const auto next = tracks.switchTo(
        c.audio, c.subtitle, c.video, c.fetching, 2, c.renditions, [&](const char* kind) {
          asked.emplace_back(kind);
          auto known = c.mpvTracks.find(kind);
          return known == c.mpvTracks.end() ? std::string("no") : known->second;
        });
    EXPECT_EQ(next.audio, c.sentAudio);
    EXPECT_EQ(next.subtitle, c.sentSubtitle);
    EXPECT_EQ(next.video, c.sentVideo);
    EXPECT_EQ(next.variantSwitched, c.variantSwitched);
    EXPECT_EQ(next.refetch, c.refetch);
    EXPECT_EQ(asked, c.asked);
    // What was chosen is what mpv was last told.
    EXPECT_EQ(tracks.audio, c.audio);
    EXPECT_EQ(tracks.subtitle, c.subtitle);
    EXPECT_EQ(tracks.video, c.video);
    EXPECT_FALSE(tracks.changes(c.audio, c.subtitle, c.video));
  }
}

// From one variant to another is a switch (the access log's entry, the presentation size);
// mpv's own first pick is not.
TEST(MpvTrackChoiceTest, OnlyAChangeFromAVariantIsASwitch) {
  MpvTrackChoice tracks;
  auto mpv = [](const char*) { return std::string("1"); };
  EXPECT_FALSE(tracks.switchTo("auto", "no", "1", true, 0, false, mpv).variantSwitched);
  const auto next = tracks.switchTo("auto", "no", "2", true, 0, false, mpv);
  EXPECT_TRUE(next.variantSwitched);
  EXPECT_TRUE(next.refetch);
}

}  // namespace
