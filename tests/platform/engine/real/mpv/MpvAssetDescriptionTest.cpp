#include "platform/engine/real/mpv/MpvAssetDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AVFoundation/AVURLAsset.h"

namespace {

// A description whose probe is only recorded, of an asset of its own, with the stream facts
// the case sets.
struct Describing {
  MpvAssetDescription::StreamFacts facts;
  int probed = 0;
  int answered = 0;
  NSErrorPtr error;
  std::shared_ptr<AVURLAsset> asset =
      AVURLAsset::URLAssetWithURL(*NSURL::URLWithString("http://a.test/index.m3u8"), {});
  MpvAssetDescription description{[this](const std::string&) { return facts; },
                                  [this](const std::shared_ptr<AVURLAsset>& probedAsset,
                                         MpvAssetDescription::DescriptionDone, auto) {
                                    EXPECT_EQ(probedAsset, asset);
                                    ++probed;
                                  }};

  void ask() {
    auto describer = description.offer(asset).lock();
    ASSERT_TRUE(describer);
    (*describer)([this](AVAssetContents, NSErrorPtr e) {
      ++answered;
      error = std::move(e);
    });
  }
  // mpv's reads at its stop, all answered, the file's format `format`.
  void open(const std::string& format) {
    const auto& reads = MpvAssetDescription::reads();
    EXPECT_FALSE(description.opened(static_cast<int>(reads.size())));
    char* text = const_cast<char*>(format.c_str());
    bool last = false;
    for (const auto& read : reads) {
      EXPECT_FALSE(last);
      if (read.format == MPV_FORMAT_STRING) {
        mpv_event_property property{read.name, MPV_FORMAT_STRING, &text};
        last = description.read(read.id, &property);
      } else {
        last = description.read(read.id, nullptr);  // mpv has no value
      }
    }
    EXPECT_TRUE(last);
    description.described();
  }
};

// The description is answered once it is asked and mpv has opened the file, in either
// order; from the core, unless the file is a playlist that may be a master playlist.
TEST(MpvAssetDescriptionTest, TheCoreOrTheProbeAnswers) {
  struct Case {
    const char* name;
    std::string format;
    std::optional<bool> master;
    bool probed;
    bool masterText = false;
  };
  const std::vector<Case> cases = {
      {"a media file", "mp4", std::nullopt, false},
      {"a media playlist the layer saw", "hls", false, false},
      {"a master playlist whose text is not at hand", "hls", true, true},
      {"a master playlist as read", "hls", true, false, true},
      {"a playlist not yet seen to be either", "hls", std::nullopt, true},
  };
  for (bool askedFirst : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (askedFirst ? ", asked first" : ", opened first"));
      Describing d;
      d.facts.masterPlaylist = c.master;
      if (c.masterText) {
        d.facts.master = HlsMasterPlaylist::parse(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000\nlow.m3u8\n", "http://a.test/index.m3u8");
        ASSERT_TRUE(d.facts.master);
      }
      if (askedFirst) d.ask();
      if (!askedFirst) d.open(c.format);
      EXPECT_EQ(d.answered + d.probed, 0);
      if (askedFirst) d.open(c.format);
      if (!askedFirst) d.ask();
      EXPECT_EQ(d.probed, c.probed ? 1 : 0);
      EXPECT_EQ(d.answered, c.probed ? 0 : 1);
      // The core told nothing decodable: its answer is an error, and not the core's.
      if (!c.probed) {
        EXPECT_NE(d.error, nullptr);
      }
      EXPECT_FALSE(d.description.describedByCore());
    }
  }
}

// mpv could not open the file: the probe explains it, if the description is asked; a loaded
// asset's describer goes (the engine's weak hold fails).
TEST(MpvAssetDescriptionTest, AFileMpvCannotOpenIsProbed) {
  Describing asked;
  asked.ask();
  asked.description.openFailed();
  EXPECT_EQ(asked.probed, 1);
  asked.description.openFailed();
  EXPECT_EQ(asked.probed, 1);

  Describing unasked;
  auto describer = unasked.description.offer(unasked.asset);
  unasked.description.openFailed();
  EXPECT_EQ(unasked.probed, 0);
  unasked.description.withdraw();
  EXPECT_TRUE(describer.expired());
}

// Reads answered after none were asked, or of another id, change nothing.
TEST(MpvAssetDescriptionTest, OnlyTheReadsAskedCount) {
  Describing d;
  EXPECT_TRUE(d.description.opened(0));
  EXPECT_FALSE(d.description.read(MpvAssetDescription::reads().front().id, nullptr));
  EXPECT_FALSE(d.description.opened(1));
  EXPECT_FALSE(d.description.read(12345, nullptr));
  EXPECT_TRUE(d.description.read(MpvAssetDescription::reads().front().id, nullptr));
}

}  // namespace
