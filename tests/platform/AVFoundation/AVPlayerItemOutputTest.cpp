/*
 * Plays a simulated show and compares what the subtitle and metadata outputs deliver with an
 * expected log. One sink is the delegate of both outputs, so the log also shows the order between
 * them. SetUp attaches the outputs before the player is made and loads the item without playing
 * it; the tests then select a subtitle, play and advance the loop. The sink has to stay alive as
 * long as deliveries are expected.
 */
#include <gtest/gtest.h>

#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/AVFoundation/AVPlayerItemMetadataOutput.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

const std::string kShow = "https://media.example/show.m3u8";

// Records both outputs' deliveries as "time:text" and "meta:value,value".
struct Sink : AVPlayerItemLegibleOutputPushDelegate, AVPlayerItemMetadataOutputPushDelegate {
  void legibleOutput(const std::shared_ptr<AVPlayerItemLegibleOutput>&,
                     const std::vector<std::shared_ptr<NSAttributedString>>& strings,
                     const std::vector<std::shared_ptr<void>>& buffers, CMTime time) override {
    EXPECT_TRUE(buffers.empty());
    // Cuts the time to whole seconds, so cue boundaries should lie on full seconds to be told
    // apart.
    std::string line = std::to_string(static_cast<int>(CMTimeGetSeconds(time))) + ":";
    // The bar follows each string, so two cues shown together remain distinct and an empty
    // delivery ends in the colon.
    for (const auto& s : strings) line += s->string() + "|";
    log.push_back(line);
  }
  void metadataOutput(const std::shared_ptr<AVPlayerItemMetadataOutput>&,
                      const std::vector<std::shared_ptr<AVTimedMetadataGroup>>& groups,
                      const std::shared_ptr<AVPlayerItemTrack>&) override {
    for (const auto& group : groups) {
      std::string line = "meta:";
      // Items without a string value still leave a mark, so the log shows how many items arrived.
      for (const auto& item : group->items()) line += item->stringValue().value_or("-") + ",";
      log.push_back(line);
    }
  }
  std::vector<std::string> log;
};

class AVPlayerItemOutputTest : public SimEngineFixture {
 protected:
  void SetUp() override {
    // The English cues overlap from 3 to 4 s on purpose, and the German track has a different text
    // in the same span, so the log tells which track is shown.
    engine->add(kShow,
                SimMedia()
                    .duration(60)
                    .video(1920, 1080)
                    .text("en", "English")
                    .cue(2, 4, "Hello")
                    .cue(3, 5, "World")
                    .text("de", "Deutsch")
                    .cue(2, 4, "Hallo")
                    .timedMetadata(1, {AVMetadataItem::make("id3/TIT2", std::string("Song")),
                                       AVMetadataItem::make("id3/APIC", AVMetadataData{1})}));
    item = itemFor(kShow);
    legible->setDelegate(sink, &DispatchQueue::main());
    metadata->setDelegate(sink, &DispatchQueue::main());
    item->addOutput(metadata);
    item->addOutput(legible);
    player = AVPlayer::playerWithPlayerItem(item);
    // Loads the item, which the group lookup below relies on. Nothing plays yet, so the log stays
    // empty.
    loop.runUntilIdle();
    legibleGroup =
        item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
  }

  std::shared_ptr<Sink> sink = std::make_shared<Sink>();
  std::shared_ptr<AVPlayerItemLegibleOutput> legible = AVPlayerItemLegibleOutput::make();
  std::shared_ptr<AVPlayerItemMetadataOutput> metadata = AVPlayerItemMetadataOutput::make();
  std::shared_ptr<AVPlayerItem> item;
  std::shared_ptr<AVPlayer> player;
  std::shared_ptr<AVMediaSelectionGroup> legibleGroup;
};

TEST_F(AVPlayerItemOutputTest, DeliversTheSelectedTracksCuesAndTimedMetadataInOrder) {
  item->selectMediaOption(legibleGroup->options()[0], legibleGroup);
  player->play();
  loop.advance(6s);
  // The metadata is due at 1 s, Hello starts at 2, World joins at 3, Hello ends at 4 and World at
  // 5. Each change sends the full set of visible cues; the picture item has no string and reads
  // "-".
  EXPECT_EQ(sink->log, (std::vector<std::string>{"meta:Song,-,", "2:Hello|", "3:Hello|World|",
                                                 "4:World|", "5:"}));
}

TEST_F(AVPlayerItemOutputTest, NothingIsShownWhileNoSubtitleIsSelected) {
  player->play();
  loop.advance(3s);
  EXPECT_EQ(sink->log, (std::vector<std::string>{"meta:Song,-,"}));
  // Selecting during a cue shows it at once; switching language shows the other track's.
  item->selectMediaOption(legibleGroup->options()[0], legibleGroup);
  // Runs the loop after each choice so that it is delivered by itself. The media time stays at 3 s
  // throughout.
  loop.runUntilIdle();
  item->selectMediaOption(legibleGroup->options()[1], legibleGroup);
  loop.runUntilIdle();
  // Clearing the selection during a cue sends an empty delivery, so a delegate knows to remove the
  // text.
  item->selectMediaOption(nullptr, legibleGroup);
  loop.runUntilIdle();
  EXPECT_EQ(sink->log,
            (std::vector<std::string>{"meta:Song,-,", "3:Hello|World|", "3:Hallo|", "3:"}));
}

TEST_F(AVPlayerItemOutputTest, IdentifiersFilterMetadataAndAGoneDelegateHearsNothing) {
  auto filtered = AVPlayerItemMetadataOutput::make(std::vector<AVMetadataIdentifier>{"id3/APIC"});
  filtered->setDelegate(sink, nullptr);
  // The unfiltered output would log to the same sink, so it is removed before playback starts.
  item->removeOutput(metadata);
  item->addOutput(filtered);
  player->play();
  loop.advance(1500ms);
  // The song title is filtered out and only the picture item is left in the group.
  EXPECT_EQ(sink->log, (std::vector<std::string>{"meta:-,"}));
  sink.reset();  // outputs hold their delegate weakly
  // Makes the English cues due with no delegate left; the 5 s that follow pass over their
  // boundaries and must do no harm.
  item->selectMediaOption(legibleGroup->options()[0], legibleGroup);
  loop.advance(5s);
  EXPECT_EQ(legible->delegate(), nullptr);
}

TEST(AVPlayerItemLegibleOutputTest, SuppressesPlayerRenderingIsOffByDefault) {
  auto output = AVPlayerItemLegibleOutput::make();
  EXPECT_FALSE(output->suppressesPlayerRendering());
  output->setSuppressesPlayerRendering(true);
  EXPECT_TRUE(output->suppressesPlayerRendering());
  // The queue stays null until setDelegate supplies one.
  EXPECT_EQ(output->delegateQueue(), nullptr);
}

}  // namespace
