/*
 * Drives the now-playing manager with players on a simulated engine and reads back what it
 * publishes: the information dictionary, the command handlers, the audio session calls and the
 * state of remote control reception. The tests register players, change their rate or item or send
 * commands, then compare the published values with those of the player that should be current. The
 * manager, the centers, the session and the application are shared by the whole process, so the
 * fixture resets them around each test. A test moves time on by advancing the loop, which lets it
 * count refreshes exactly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/MediaPlayer/MPMediaItemArtwork.h"
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIImage.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

const std::string kClip = "https://media.example/clip.mp4";
const std::string kOther = "https://media.example/other.mp4";
const std::string kLive = "https://media.example/live.m3u8";

using Statuses = std::vector<MPRemoteCommandHandlerStatus>;

class NowPlayingInfoCenterManagerTest : public SimEngineFixture {
 protected:
  void SetUp() override {
    resetAll();
    // The durations differ (60 s, 30 s, indefinite), so the published duration alone tells which
    // clip is current. Only this clip carries metadata, which the title and artist checks rely on.
    engine->add(kClip, SimMedia().duration(60).video(1280, 720).commonMetadata({
                           AVMetadataItem::make(AVMetadataCommonIdentifierTitle, "Asset title"),
                           AVMetadataItem::make(AVMetadataCommonIdentifierArtist, "Asset artist"),
                       }));
    engine->add(kOther, SimMedia().duration(30).video(640, 360));
    engine->add(kLive, SimMedia().live().video(1280, 720));
  }
  void TearDown() override { resetAll(); }

  static void resetAll() {
    NowPlayingInfoCenterManager::resetForTesting();
    MPNowPlayingInfoCenter::resetForTesting();
    MPRemoteCommandCenter::resetForTesting();
    AVAudioSession::resetForTesting();
    UIApplication::sharedApplication().reset();
  }

  // A player with its item loaded and ready, paused at the start.
  std::shared_ptr<AVPlayer> readyPlayer(const std::string& url) {
    auto player = AVPlayer::playerWithPlayerItem(itemFor(url));
    // Runs the queued loading to its end, so that the duration and the metadata are there to
    // publish as soon as the player is registered.
    loop.runUntilIdle();
    return player;
  }

  const MPNowPlayingInfo& info() {
    // Static because a reference is returned: it must outlive the call when nothing is published.
    // Callers then see an empty dictionary, so size() and empty() work in both cases.
    static const MPNowPlayingInfo none;
    const auto& published = MPNowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
    return published ? *published : none;
  }
  template <class T>
  T infoValue(const std::string& key) {
    const T* value = MPNowPlayingInfoValue<T>(info(), key);
    if (value == nullptr) {
      // ADD_FAILURE records the failure and goes on, since the fatal assertions cannot be used in
      // a function that returns a value. The default value lets the caller's comparison run.
      ADD_FAILURE() << "no value of the expected type under " << key;
      return T{};
    }
    return *value;
  }

  std::shared_ptr<NowPlayingInfoCenterManager> manager = NowPlayingInfoCenterManager::shared();
  // Bound when the fixture is constructed, before SetUp resets the singletons, so these references
  // stay right only if a reset empties each object in place.
  MPRemoteCommandCenter& commands = MPRemoteCommandCenter::sharedCommandCenter();
  UIApplication& application = UIApplication::sharedApplication();
};

}  // namespace

TEST_F(NowPlayingInfoCenterManagerTest,
       FirstRegistrationPublishesThePlayerAndReadiesRemoteControl) {
  AVAudioSession::sharedInstance()->failNext(AVAudioSession::Operation::SetCategory);
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  manager->registerPlayer(player);  // twice: nothing more

  EXPECT_EQ(manager->currentPlayer(), player);
  EXPECT_EQ(manager->playerCount(), 1U);
  // A failing category does not keep the session from activating or reception from starting.
  const auto& calls = AVAudioSession::sharedInstance()->calls();
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].operation, AVAudioSession::Operation::SetCategory);
  EXPECT_EQ(calls[0].category, AVAudioSessionCategoryPlayback);
  EXPECT_EQ(calls[1].operation, AVAudioSession::Operation::SetActive);
  EXPECT_TRUE(calls[1].active);
  EXPECT_TRUE(application.isReceivingRemoteControlEvents());
  EXPECT_EQ(application.remoteControlBeginCount(), 1);
  // One handler each for play, pause, skip back, skip forward, change of position and change of
  // volume.
  EXPECT_EQ(commands.totalTargetCount(), 6U);
  EXPECT_EQ(player->timeObserverCount(), 1U);

  // Each of the eight keys is read below, so a key added to the manager fails here first.
  EXPECT_EQ(info().size(), 8U);
  EXPECT_EQ(infoValue<float>(MPNowPlayingInfoPropertyPlaybackVolume), 1.0F);
  EXPECT_EQ(infoValue<std::string>(MPMediaItemPropertyTitle), "Asset title");
  EXPECT_EQ(infoValue<std::string>(MPMediaItemPropertyArtist), "Asset artist");
  EXPECT_EQ(infoValue<double>(MPMediaItemPropertyPlaybackDuration), 60.0);
  EXPECT_EQ(infoValue<double>(MPNowPlayingInfoPropertyElapsedPlaybackTime), 0.0);
  EXPECT_EQ(infoValue<float>(MPNowPlayingInfoPropertyPlaybackRate), 0.0F);
  EXPECT_FALSE(infoValue<bool>(MPNowPlayingInfoPropertyIsLiveStream));
  auto artwork = infoValue<std::shared_ptr<MPMediaItemArtwork>>(MPMediaItemPropertyArtwork);
  ASSERT_NE(artwork, nullptr);
  EXPECT_EQ(artwork->bounds().size, CGSizeZero);  // no artwork item: an empty image
}

// The title comes from the first matching item of two. The artist shows that the source is chosen
// before the type is looked at: the item's number is taken, turns out not to be text and gives an
// empty string, with no fall back to "Asset artist".
TEST_F(NowPlayingInfoCenterManagerTest, TheItemsOwnMetadataWinsOverTheAssets) {
  auto player = AVPlayer::player();
  auto item = itemFor(kClip);
  item->setExternalMetadata({
      AVMetadataItem::make(AVMetadataCommonIdentifierTitle, "Source title"),
      AVMetadataItem::make(AVMetadataCommonIdentifierTitle, "Second title"),
      AVMetadataItem::make(AVMetadataCommonIdentifierArtist, 42.0),  // not text: empty
  });
  player->replaceCurrentItemWithPlayerItem(item);
  loop.runUntilIdle();
  manager->registerPlayer(player);
  EXPECT_EQ(infoValue<std::string>(MPMediaItemPropertyTitle), "Source title");
  EXPECT_EQ(infoValue<std::string>(MPMediaItemPropertyArtist), "");
}

TEST_F(NowPlayingInfoCenterManagerTest, ArtworkIsTheDecodedImageOrAnEmptyOne) {
  const auto png = UIImagePNGRepresentation(UIImage(CGBitmap::make(4, 3)));
  ASSERT_TRUE(png.has_value());
  struct Case {
    const char* what;
    std::optional<AVMetadataValue> value;
    CGSize size;
  };
  // Only image data yields a picture; undecodable bytes and a value that is not data both end in
  // the same empty image, so an artwork object is published in each case.
  const Case cases[] = {
      {"png", AVMetadataValue(*png), CGSizeMake(4, 3)},
      {"not an image", AVMetadataValue(NSDataFromString("no picture here")), CGSizeZero},
      {"text", AVMetadataValue(std::string("cover.png")), CGSizeZero},
  };
  for (const Case& c : cases) {
    auto player = AVPlayer::player();
    auto item = itemFor(kClip);
    item->setExternalMetadata({AVMetadataItem::make(AVMetadataCommonIdentifierArtwork, c.value)});
    player->replaceCurrentItemWithPlayerItem(item);
    loop.runUntilIdle();
    manager->registerPlayer(player);
    auto artwork = infoValue<std::shared_ptr<MPMediaItemArtwork>>(MPMediaItemPropertyArtwork);
    ASSERT_NE(artwork, nullptr) << c.what;
    EXPECT_EQ(artwork->bounds().size, c.size) << c.what;
    auto image = artwork->imageWithSize(CGSizeMake(100, 100));
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->size(), c.size) << c.what;  // the same image whatever size is asked
    manager->removePlayer(player);
  }
}

TEST_F(NowPlayingInfoCenterManagerTest, TwoViewsTradeTheCurrentPlayerAsTheyPlayAndPause) {
  auto first = readyPlayer(kClip);
  auto second = readyPlayer(kOther);
  manager->registerPlayer(first);
  manager->registerPlayer(second);
  ASSERT_EQ(manager->currentPlayer(), first);

  std::vector<std::string> trace;
  auto record = [&] {
    auto current = manager->currentPlayer();
    trace.push_back(current == first ? "first" : current == second ? "second" : "none");
    // The duration stands for the whole published dictionary: to_string gives six decimals, so the
    // first clip reads "60.000000" and the second "30.000000". Recording it beside the player
    // catches a change of current player that is not published.
    trace.push_back(std::to_string(infoValue<double>(MPMediaItemPropertyPlaybackDuration)));
  };
  second->play();  // starts playing: becomes current, information and handlers follow
  record();
  EXPECT_EQ(infoValue<float>(MPNowPlayingInfoPropertyPlaybackRate), 1.0F);
  // Sent through the command center, so it reaches whichever player the handlers act on; if they
  // had stayed with the first, the second would keep its rate of 1.
  commands.pauseCommand().send();
  EXPECT_EQ(second->rate.get(), 0.0F);  // the pause acted on the second player
  record();                             // nobody plays: the current player stays
  // The first player starts while the second is paused, then the second starts while the first
  // plays: the latest to start wins, and both now play.
  first->play();
  second->play();
  record();
  second->pause();  // the first is playing: it becomes current again
  record();
  first->pause();  // neither plays: the current one stays
  record();
  EXPECT_EQ(trace,
            (std::vector<std::string>{"second", "30.000000", "second", "30.000000", "second",
                                      "30.000000", "first", "60.000000", "first", "60.000000"}));
  // The refresh always sits on the current player only: the earlier one's was removed.
  EXPECT_EQ(first->timeObserverCount(), 1U);
  EXPECT_EQ(second->timeObserverCount(), 0U);
  // Still six after several switches: handlers are replaced, not added, so one press acts once.
  EXPECT_EQ(commands.totalTargetCount(), 6U);
}

TEST_F(NowPlayingInfoCenterManagerTest, ThePausedCurrentPlayerIsPublishedWithRateZero) {
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  player->play();
  // The change of rate alone triggers the publication: nothing here advances the loop or calls
  // updateNowPlayingInfo.
  EXPECT_EQ(infoValue<float>(MPNowPlayingInfoPropertyPlaybackRate), 1.0F);
  player->pause();
  EXPECT_EQ(infoValue<float>(MPNowPlayingInfoPropertyPlaybackRate), 0.0F);
}

TEST_F(NowPlayingInfoCenterManagerTest, PlaybackIsRepublishedEveryQuarterSecond) {
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  player->play();
  // Counted after play(), so the publication caused by the change of rate is left out. One second
  // then holds four refreshes 0.25 s apart, the last at 1.0 s, which is the elapsed time expected
  // below.
  const auto before = MPNowPlayingInfoCenter::defaultCenter().publishCount();
  loop.advance(1s);
  EXPECT_EQ(MPNowPlayingInfoCenter::defaultCenter().publishCount(), before + 4);
  EXPECT_EQ(infoValue<double>(MPNowPlayingInfoPropertyElapsedPlaybackTime), 1.0);
}

TEST_F(NowPlayingInfoCenterManagerTest, RemovingTheCurrentPlayerStopsItsRefreshAndClearsTheInfo) {
  auto first = readyPlayer(kClip);
  auto second = readyPlayer(kOther);
  manager->registerPlayer(first);
  manager->registerPlayer(second);
  first->play();

  manager->removePlayer(first);
  // The second player is registered but paused, and it is not promoted: after this removal nobody
  // is current until a player starts.
  EXPECT_EQ(manager->currentPlayer(), nullptr);
  EXPECT_TRUE(info().empty());
  EXPECT_EQ(commands.totalTargetCount(), 0U);
  // The removed player keeps playing, but nothing republishes it any more.
  EXPECT_EQ(first->timeObserverCount(), 0U);
  const auto published = MPNowPlayingInfoCenter::defaultCenter().publishCount();
  loop.advance(1s);
  EXPECT_EQ(MPNowPlayingInfoCenter::defaultCenter().publishCount(), published);
  EXPECT_TRUE(info().empty());
  // Reception depends on a player being registered, not on one being current.
  EXPECT_TRUE(application.isReceivingRemoteControlEvents());

  second->play();  // the remaining player becomes current once it plays
  EXPECT_EQ(manager->currentPlayer(), second);
  EXPECT_EQ(infoValue<double>(MPMediaItemPropertyPlaybackDuration), 30.0);
  EXPECT_EQ(commands.totalTargetCount(), 6U);
  EXPECT_EQ(second->timeObserverCount(), 1U);
  manager->removePlayer(first);  // not registered any more: nothing
  EXPECT_EQ(manager->currentPlayer(), second);
}

TEST_F(NowPlayingInfoCenterManagerTest, RemovingTheLastPlayerEndsRemoteControlReception) {
  auto first = readyPlayer(kClip);
  auto second = readyPlayer(kOther);
  manager->registerPlayer(first);
  manager->registerPlayer(second);
  manager->removePlayer(second);  // not current: the first stays published
  EXPECT_EQ(manager->currentPlayer(), first);
  EXPECT_FALSE(info().empty());
  EXPECT_TRUE(application.isReceivingRemoteControlEvents());

  manager->removePlayer(first);
  EXPECT_EQ(manager->playerCount(), 0U);
  EXPECT_TRUE(info().empty());
  EXPECT_EQ(commands.totalTargetCount(), 0U);
  EXPECT_FALSE(application.isReceivingRemoteControlEvents());
  // Ended once, and only with the last removal: taking out the second player above left reception
  // on.
  EXPECT_EQ(application.remoteControlEndCount(), 1);
  EXPECT_EQ(first->timeObserverCount(), 0U);
  // Rate changes of removed players change nothing.
  first->play();
  EXPECT_EQ(manager->currentPlayer(), nullptr);
  EXPECT_TRUE(info().empty());
}

TEST_F(NowPlayingInfoCenterManagerTest, AStreamWithIndefiniteDurationIsLive) {
  struct Case {
    const std::string& url;
    bool live;
  };
  for (const Case& c : {Case{kClip, false}, Case{kLive, true}}) {
    auto player = readyPlayer(c.url);
    manager->registerPlayer(player);
    EXPECT_EQ(infoValue<bool>(MPNowPlayingInfoPropertyIsLiveStream), c.live) << c.url;
    manager->removePlayer(player);
  }
}

TEST_F(NowPlayingInfoCenterManagerTest, ElapsedTimeIsRoundedHalvesAwayFromZero) {
  struct Case {
    double position;
    double published;
  };
  // 12.5 and 0.5 tell this rounding from halves to even, which would give 12 and 0; 12.49 and 0.4
  // tell it from always rounding up. The 1000 units per second used for the seek hold each of
  // these positions exactly.
  const Case cases[] = {{12.5, 13.0}, {12.49, 12.0}, {0.5, 1.0}, {0.4, 0.0}, {59.5, 60.0}};
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  for (const Case& c : cases) {
    player->seekToTime(CMTimeMakeWithSeconds(c.position, 1000));
    loop.runUntilIdle();
    manager->updateNowPlayingInfo();
    EXPECT_EQ(infoValue<double>(MPNowPlayingInfoPropertyElapsedPlaybackTime), c.published)
        << c.position;
  }
}

TEST_F(NowPlayingInfoCenterManagerTest, KeysTheManagerDoesNotWriteSurviveEachUpdate) {
  // Set before registration, to show that the manager merges into what it finds. The album stays
  // as a ninth key beside the manager's own eight, while the old title gives way to the asset's.
  MPNowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(MPNowPlayingInfo{
      {MPMediaItemPropertyAlbumTitle, std::string("Album")},
      {MPMediaItemPropertyTitle, std::string("Old title")},
  });
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  player->play();
  // Half a second holds two more refreshes, so the merge is repeated and not just tried at
  // registration.
  loop.advance(500ms);
  EXPECT_EQ(infoValue<std::string>(MPMediaItemPropertyAlbumTitle), "Album");
  EXPECT_EQ(infoValue<std::string>(MPMediaItemPropertyTitle), "Asset title");
  EXPECT_EQ(info().size(), 9U);
}

TEST_F(NowPlayingInfoCenterManagerTest, CommandsActOnTheCurrentPlayer) {
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  player->seekToTime(CMTimeMake(4, 1));
  loop.runUntilIdle();

  EXPECT_EQ(commands.pauseCommand().send(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(player->rate.get(), 0.0F);  // paused already: unchanged
  EXPECT_EQ(commands.playCommand().send(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(player->rate.get(), 1.0F);
  // Play must act only on a paused player: setting the rate to 1 each time would undo a speed of 2
  // chosen elsewhere.
  player->setRate(2.0F);
  EXPECT_EQ(commands.playCommand().send(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(player->rate.get(), 2.0F);  // playing already: unchanged
  EXPECT_EQ(commands.pauseCommand().send(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(player->rate.get(), 0.0F);

  // The seek to 4 s is already in the list, so the commands' own seeks are found from this index
  // on.
  const auto seeksBefore = engine->seeks().size();
  EXPECT_EQ(commands.skipBackwardCommand().sendSkip(),
            Statuses{MPRemoteCommandHandlerStatusSuccess});
  // A skip starts from the position the player has at that moment, so the first must land before
  // the second is sent.
  loop.runUntilIdle();
  EXPECT_EQ(commands.skipForwardCommand().sendSkip(),
            Statuses{MPRemoteCommandHandlerStatusSuccess});
  loop.runUntilIdle();
  EXPECT_EQ(commands.changePlaybackPositionCommand().sendPosition(42.5),
            Statuses{MPRemoteCommandHandlerStatusSuccess});
  // A plain event is not a position change.
  EXPECT_EQ(commands.changePlaybackPositionCommand().send(),
            Statuses{MPRemoteCommandHandlerStatusCommandFailed});
  loop.runUntilIdle();

  const auto& seeks = engine->seeks();
  ASSERT_EQ(seeks.size(), seeksBefore + 3);
  // Ten seconds back from 4 asks for -6; where the player lands is the platform's business.
  EXPECT_DOUBLE_EQ(seconds(seeks[seeksBefore].requested), -6.0);
  // Measured from where the first skip landed, not from 4 or -6: the player is paused, so it has
  // not moved since.
  EXPECT_DOUBLE_EQ(seconds(seeks[seeksBefore + 1].requested),
                   seconds(seeks[seeksBefore].landed) + 10.0);
  // At the finest time scale 42.5 s is a whole number of units only after rounding.
  EXPECT_NEAR(seconds(seeks[seeksBefore + 2].requested), 42.5, 1e-9);
  // The desktop's volume is the player's, kept within the gain's ends.
  for (const auto& [asked, set] : {std::pair{0.5F, 0.5F}, {1.5F, 1.0F}, {-1.0F, 0.0F}}) {
    EXPECT_EQ(commands.changePlaybackVolumeCommand().sendVolume(asked),
              Statuses{MPRemoteCommandHandlerStatusSuccess});
    EXPECT_EQ(player->volume.get(), set) << asked;
  }
  // NaN cannot be brought within the range, so the command fails and the volume keeps the 0 left
  // by the last step of the loop.
  EXPECT_EQ(commands.changePlaybackVolumeCommand().sendVolume(NAN),
            Statuses{MPRemoteCommandHandlerStatusCommandFailed});
  EXPECT_EQ(player->volume.get(), 0.0F);
  // The skip intervals offered are the platform's defaults.
  EXPECT_EQ(commands.skipForwardCommand().preferredIntervals(),
            MPSkipIntervalCommand::defaultPreferredIntervals());
}

TEST_F(NowPlayingInfoCenterManagerTest, CommandsWithoutACurrentPlayerFailAndChangeNothing) {
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  auto item = player->currentItem.get();
  player.reset();  // released while registered: the handlers are still installed
  item.reset();
  // Losing the player does not remove the handlers; each must find out, when called, that its
  // player is gone.
  ASSERT_EQ(commands.totalTargetCount(), 6U);
  const auto seeksBefore = engine->seeks().size();

  const Statuses failed{MPRemoteCommandHandlerStatusCommandFailed};
  EXPECT_EQ(commands.playCommand().send(), failed);
  EXPECT_EQ(commands.pauseCommand().send(), failed);
  EXPECT_EQ(commands.skipBackwardCommand().sendSkip(), failed);
  EXPECT_EQ(commands.skipForwardCommand().sendSkip(), failed);
  EXPECT_EQ(commands.changePlaybackPositionCommand().sendPosition(3), failed);
  EXPECT_EQ(commands.changePlaybackVolumeCommand().sendVolume(0.5F), failed);
  loop.runUntilIdle();
  EXPECT_EQ(engine->seeks().size(), seeksBefore);
  EXPECT_EQ(manager->currentPlayer(), nullptr);
  // removePlayer was not called: a released player is no longer counted, which shows that the
  // manager does not keep it alive.
  EXPECT_EQ(manager->playerCount(), 0U);
}

// The owner of a player, as the remote commands reach it.
class RecordingOwner : public NowPlayingCommandHandler {
 public:
  // One list for all kinds of command keeps their order, with a pause noted as 1 and a resume as
  // 0. Entries are compared exactly, which works because the values used (42.5, 0.25, 0 and 1)
  // have exact binary forms, in float as well.
  struct Heard {
    std::string command;
    double value = 0;
    bool operator==(const Heard&) const = default;
  };
  void handleRemotePaused(bool paused) override { heard.push_back({"paused", paused ? 1.0 : 0.0}); }
  void handleRemoteSeek(double seconds) override { heard.push_back({"seek", seconds}); }
  void handleRemoteVolume(float volume) override { heard.push_back({"volume", volume}); }
  std::vector<Heard> heard;
};

// While the player's owner lives, every command is the owner's to carry out (its paused
// state, its seek, its volume, the volume kept within the gain's ends); the player itself is
// left alone.
TEST_F(NowPlayingInfoCenterManagerTest, ThePlayersOwnerTakesEveryCommand) {
  auto player = readyPlayer(kClip);
  auto owner = std::make_shared<RecordingOwner>();
  manager->registerPlayer(player, owner);
  player->seekToTime(CMTimeMake(4, 1));
  loop.runUntilIdle();
  const auto seeksBefore = engine->seeks().size();

  const Statuses success{MPRemoteCommandHandlerStatusSuccess};
  EXPECT_EQ(commands.playCommand().send(), success);
  // The recording owner only notes the command, so the rate is still 0. Raising it here gives the
  // pause something to leave alone: the rate must still be 1 at the end.
  player->setRate(1.0F);  // as the owner would
  EXPECT_EQ(commands.pauseCommand().send(), success);
  EXPECT_EQ(commands.changePlaybackPositionCommand().sendPosition(42.5), success);
  for (const float volume : {0.25F, 1.5F, -1.0F}) {
    EXPECT_EQ(commands.changePlaybackVolumeCommand().sendVolume(volume), success);
  }
  EXPECT_EQ(commands.changePlaybackVolumeCommand().sendVolume(NAN),
            Statuses{MPRemoteCommandHandlerStatusCommandFailed});
  loop.runUntilIdle();
  using Heard = RecordingOwner::Heard;
  // Six entries for seven commands: the NaN failed without reaching the owner. The volumes arrive
  // already limited, 1.5 as 1 and -1 as 0.
  EXPECT_EQ(owner->heard, (std::vector<Heard>{{"paused", 0},
                                              {"paused", 1},
                                              {"seek", 42.5},
                                              {"volume", 0.25},
                                              {"volume", 1},
                                              {"volume", 0}}));
  EXPECT_EQ(player->rate.get(), 1.0F);
  // A volume command applied to the player as well would have left it at 0, the last value sent.
  EXPECT_EQ(player->volume.get(), 1.0F);
  EXPECT_EQ(engine->seeks().size(), seeksBefore);
}

TEST_F(NowPlayingInfoCenterManagerTest, APlayerThatLosesItsItemLosesTheHandlers) {
  auto player = readyPlayer(kClip);
  manager->registerPlayer(player);
  player->replaceCurrentItemWithPlayerItem(nullptr);
  // With no item there is nothing to publish, so the update clears both the information and the
  // handlers. The manager still knows the player, which is published again further down without a
  // new registration.
  manager->updateNowPlayingInfo();
  EXPECT_TRUE(info().empty());
  EXPECT_EQ(commands.totalTargetCount(), 0U);

  // A new item for the same player is published again, but handlers come back only when a
  // player next becomes current.
  player->replaceCurrentItemWithPlayerItem(itemFor(kOther));
  loop.runUntilIdle();
  manager->updateNowPlayingInfo();
  EXPECT_EQ(infoValue<double>(MPMediaItemPropertyPlaybackDuration), 30.0);
  EXPECT_EQ(commands.totalTargetCount(), 0U);
}
