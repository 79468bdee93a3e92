/*
 * Checks the observer that watches a player, its item, its layer and its view controller and
 * passes what happens to a single handler. The fixture pairs it with a recording handler that
 * turns callbacks into lines of text; tests change simulated objects, run the loop where delivery
 * is queued, and compare the lines that take() returns. Counts of observers, outputs and
 * registrations on the platform objects show whether replacing something moved the observations or
 * left some behind. Later groups cover the periodic time observer, item notifications, and what
 * clearing or ending the observer removes.
 */
#include "ios/Video/Features/RCTPlayerObserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVMutableMetadataItem.h"
#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "tests/ios/Video/Features/RecordingObserverHandler.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

using Lines = std::vector<std::string>;

// The order matters to the tests: postAll() posts in this sequence, and the expected lines
// reachEnd, stalled, failToFinish and access follow it. Four names also means four registrations
// for a fully attached item.
const std::string kItemNotifications[] = {
    AVPlayerItemDidPlayToEndTimeNotification, AVPlayerItemPlaybackStalledNotification,
    AVPlayerItemFailedToPlayToEndTimeNotification, AVPlayerItemNewAccessLogEntryNotification};

class RCTPlayerObserverTest : public SimEngineFixture {
 protected:
  // The handler goes in before any player or item, because the observer installs nothing while it
  // has none.
  RCTPlayerObserverTest() { observer->setHandlers(handler); }
  ~RCTPlayerObserverTest() override {
    // The observer ends first, so its own cleanup has run before the handler's address is cleared
    // from the centre. That second step catches whatever a test registered and left there.
    observer.reset();
    NotificationCenter::defaultCenter().removeObserver(handler.get());
  }

  // Ten seconds of video, ready to play as soon as it is put in a player and loaded.
  std::shared_ptr<AVPlayerItem> makeItem(const std::string& label) {
    // The label makes the URL unique and is also the name that the recorded lines print for the
    // item.
    const std::string url = "https://media.example/" + label + ".mp4";
    engine->add(url, SimMedia().duration(10).video(1280, 720));
    auto item = itemFor(url);
    handler->name(item.get(), label);
    return item;
  }
  // Without an item the player is enough for tests of player properties. With one, loading waits
  // until the loop runs.
  std::shared_ptr<AVPlayer> makePlayer(const std::string& label,
                                       std::shared_ptr<AVPlayerItem> item = nullptr) {
    auto player = AVPlayer::playerWithPlayerItem(std::move(item));
    handler->name(player.get(), label);
    return player;
  }
  // Adds up the observers on the four watched properties: 4 means one on each, 0 means fully
  // detached and 8 would mean doubled. The counts include any observer of the player, not just the
  // one under test.
  static std::size_t playerObservations(const AVPlayer& player) {
    return player.rate.observerCount() + player.volume.observerCount() +
           player.timeControlStatus.observerCount() + player.externalPlaybackActive.observerCount();
  }
  // The same sum for the item's four watched properties, with the same reading of 0 and 4.
  static std::size_t itemObservations(const AVPlayerItem& item) {
    return item.status.observerCount() + item.playbackBufferEmpty.observerCount() +
           item.playbackLikelyToKeepUp.observerCount() + item.tracks.observerCount();
  }
  // Every item notification, as the platform posts them, from `item`.
  static void postAll(const std::shared_ptr<AVPlayerItem>& item) {
    for (const auto& name : kItemNotifications)
      NotificationCenter::defaultCenter().post(name, item);
  }
  // Registrations are filed under the handler's address and not the observer's, so that is the key
  // to count by.
  std::size_t registrations() const {
    return NotificationCenter::defaultCenter().registrationCount(handler.get());
  }

  std::shared_ptr<RecordingObserverHandler> handler = std::make_shared<RecordingObserverHandler>();
  std::shared_ptr<RCTPlayerObserver> observer = std::make_shared<RCTPlayerObserver>();
};

// --- Player ---

TEST_F(RCTPlayerObserverTest, PlayerChangesArriveWithTheValuesTheirOptionsAskFor) {
  auto player = makePlayer("p");
  observer->setPlayer(player);
  player->setRate(2);  // no item: the player waits
  player->setVolume(0.5F);
  engine->setExternalPlaybackActive(player, true);
  player->pause();
  // A dash marks a value that the observation did not ask for: rate, volume and status bring the
  // old value only, external playback neither. The last status line says old=1 because a player
  // without an item was waiting, not playing.
  EXPECT_EQ(handler->take(), (Lines{"rate p old=0;new=-", "timeControlStatus p old=0;new=-",
                                    "volume p old=1;new=-", "externalPlayback p old=-;new=-",
                                    "rate p old=2;new=-", "timeControlStatus p old=1;new=-"}));
}

TEST_F(RCTPlayerObserverTest, ReassigningTheSamePlayerNeitherLosesNorDoublesACallback) {
  auto player = makePlayer("p");
  observer->setPlayer(player);
  // Kept for comparison, since a count of one cannot tell a replaced time observer from the old
  // one left in place.
  const auto firstTimeObserver = observer->timeObserver();
  observer->setPlayer(player);

  EXPECT_EQ(playerObservations(*player), 4u);
  EXPECT_EQ(player->timeObserverCount(), 1u);
  EXPECT_NE(observer->timeObserver(), firstTimeObserver);  // replaced, not added
  player->setVolume(0.25F);
  engine->setExternalPlaybackActive(player, true);
  EXPECT_EQ(handler->take(), (Lines{"volume p old=1;new=-", "externalPlayback p old=-;new=-"}));
}

TEST_F(RCTPlayerObserverTest, ANewPlayerTakesEveryPlayerObservationFromTheOldOne) {
  auto first = makePlayer("first");
  auto second = makePlayer("second");
  observer->setPlayer(first);
  observer->setPlayer(second);

  EXPECT_EQ(playerObservations(*first), 0u);
  EXPECT_EQ(first->timeObserverCount(), 0u);
  EXPECT_EQ(playerObservations(*second), 4u);
  EXPECT_EQ(second->timeObserverCount(), 1u);
  // Both volumes change, so the single line below proves that the first player has gone quiet and
  // the second is heard.
  first->setVolume(0.5F);
  second->setVolume(0.5F);
  EXPECT_EQ(handler->take(), (Lines{"volume second old=1;new=-"}));
}

TEST_F(RCTPlayerObserverTest, NothingIsInstalledWithoutAHandler) {
  auto lonely = std::make_shared<RCTPlayerObserver>();
  auto item = makeItem("i");
  auto player = makePlayer("p", item);
  auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
  auto controller = std::make_shared<AVPlayerViewController>();
  // Loads the view, which creates the overlay. Without it there would be no overlay frame to watch
  // and the test would prove less.
  controller->view();
  // Counts the registrations of the whole centre, because without a handler there is no address to
  // count by.
  const auto registrationsBefore = NotificationCenter::defaultCenter().registrationCount();

  lonely->setPlayerItem(item);
  lonely->setPlayer(player);
  lonely->setPlayerLayer(layer);
  lonely->setPlayerViewController(controller);
  lonely->attachPlayerEventListeners();
  lonely->addTimeObserverIfNotSet();

  EXPECT_EQ(lonely->player(), player);  // stored all the same
  EXPECT_EQ(lonely->playerItem(), item);
  EXPECT_EQ(playerObservations(*player), 0u);
  EXPECT_EQ(itemObservations(*item), 0u);
  EXPECT_EQ(player->timeObserverCount(), 0u);
  EXPECT_EQ(lonely->timeObserver(), nullptr);
  EXPECT_EQ(layer->readyForDisplay.observerCount(), 0u);
  EXPECT_EQ(controller->readyForDisplay.observerCount(), 0u);
  EXPECT_EQ(controller->delegate(), nullptr);
  EXPECT_EQ(NotificationCenter::defaultCenter().registrationCount(), registrationsBefore);
}

TEST_F(RCTPlayerObserverTest, AGoneHandlerSilencesCallbacksAndRemovalStillWorks) {
  auto item = makeItem("i");
  auto player = makePlayer("p", item);
  observer->setPlayerItem(item);
  observer->setPlayer(player);
  observer->attachPlayerEventListeners();
  loop.runUntilIdle();
  handler->take();
  // Serves only as a lookup key once the handler is gone and is never dereferenced.
  auto* handlerKey = handler.get();

  // Drops the owning reference while everything is still installed. The events that follow have no
  // lines to compare; the point is that the observer meets a missing handler without calling into
  // it.
  handler.reset();
  player->play();
  engine->stall(item);
  postAll(item);
  loop.advance(1s);  // the time observer ticks for nobody

  observer->addPlayerObservers();  // installs nothing now
  observer->setPlayer(nullptr);
  observer->setPlayerItem(nullptr);
  EXPECT_EQ(playerObservations(*player), 0u);
  EXPECT_EQ(itemObservations(*item), 0u);
  EXPECT_EQ(player->timeObserverCount(), 0u);
  observer.reset();
  // The notification registrations outlast the handler and go when the observer ends, which has to
  // work from the stored key alone.
  EXPECT_EQ(NotificationCenter::defaultCenter().registrationCount(handlerKey), 0u);
}

// --- Item ---

TEST_F(RCTPlayerObserverTest, ItemChangesArriveWithOldAndNewValues) {
  auto item = makeItem("i");
  observer->setPlayerItem(item);
  auto player = makePlayer("p", item);
  loop.runUntilIdle();  // loads: one video track, ready, buffer filled
  engine->stall(item);
  // Loading gives the first four lines and the stall the last two, which reverse the buffer
  // states. The bracketed figure is the number of tracks, and status goes from 0, unknown, to 1,
  // ready to play.
  EXPECT_EQ(handler->take(),
            (Lines{"tracks i old=[0];new=[1]", "status i old=0;new=1",
                   "bufferEmpty i old=true;new=false", "likelyToKeepUp i old=false;new=true",
                   "bufferEmpty i old=false;new=true", "likelyToKeepUp i old=true;new=false"}));
}

TEST_F(RCTPlayerObserverTest, AnItemGetsAMetadataThenALegibleOutputDeliveringOnTheMainQueue) {
  auto item = makeItem("i");
  observer->setPlayerItem(item);
  // The positions are part of the contract here: other tests fetch the legible output by index 1.
  ASSERT_EQ(item->outputs().size(), 2u);
  auto metadata = std::dynamic_pointer_cast<AVPlayerItemMetadataOutput>(item->outputs()[0]);
  auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(item->outputs()[1]);
  ASSERT_TRUE(metadata && legible);
  // A metadata output without an identifier list does not filter, so all timed metadata is
  // delivered.
  EXPECT_FALSE(metadata->identifiers().has_value());
  // The observer implements several delegate interfaces, and each base may sit at its own address.
  // The cast picks the base that the output holds, so that like is compared with like.
  EXPECT_EQ(metadata->delegate().get(),
            static_cast<AVPlayerItemMetadataOutputPushDelegate*>(observer.get()));
  EXPECT_EQ(legible->delegate().get(),
            static_cast<AVPlayerItemLegibleOutputPushDelegate*>(observer.get()));
  EXPECT_EQ(metadata->delegateQueue(), &DispatchQueue::main());
  EXPECT_EQ(legible->delegateQueue(), &DispatchQueue::main());

  auto entry = [] { return AVMutableMetadataItem::metadataItem()->copy(); };
  // Two groups of one and two entries give two lines with those sizes: the handler is called once
  // per group. The legible strings below arrive together and are recorded as a single line.
  metadata->deliver({AVTimedMetadataGroup::make({entry()}, kCMTimeRangeZero),
                     AVTimedMetadataGroup::make({entry(), entry()}, kCMTimeRangeZero)},
                    nullptr);
  legible->deliver({NSAttributedString::make("Hello"), NSAttributedString::make("there")},
                   kCMTimeZero);
  // Both outputs deliver through the main queue, so nothing is recorded until the loop runs.
  loop.runUntilIdle();
  EXPECT_EQ(handler->take(), (Lines{"metadata 1", "metadata 2", "legible Hello there"}));
}

TEST_F(RCTPlayerObserverTest, OnlyAnOpacityOfExactlyZeroSuppressesThePlayersSubtitles) {
  struct Case {
    const char* name;
    std::optional<double> opacity;
    bool suppressed;
  };
  // The rule is equality with zero and not a threshold. Minus zero compares equal to zero and
  // suppresses; 1e-9 does not, although such text could hardly be seen.
  const Case cases[] = {
      {"no style", std::nullopt, false},
      {"opaque", 1.0, false},
      {"half", 0.5, false},
      {"zero", 0.0, true},
      {"minus zero", -0.0, true},
      {"tiny", 1e-9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<SubtitleStyle> style;
    if (c.opacity) {
      style.emplace();
      style->opacity = *c.opacity;
    }
    observer->setSubtitleStyle(style);
    // Each case needs a new item, because the style is applied when the outputs are created and
    // not to those that exist.
    auto item = makeItem("i");
    observer->setPlayerItem(item);
    auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(item->outputs().at(1));
    ASSERT_NE(legible, nullptr);
    EXPECT_EQ(legible->suppressesPlayerRendering(), c.suppressed);
    // The text reaches the view either way.
    legible->deliver({NSAttributedString::make("cue")}, kCMTimeZero);
    loop.runUntilIdle();
    EXPECT_EQ(handler->take(), (Lines{"legible cue"}));
  }
}

TEST_F(RCTPlayerObserverTest, ANewSubtitleStyleWaitsForTheNextItem) {
  auto first = makeItem("first");
  observer->setPlayerItem(first);
  SubtitleStyle hidden;
  hidden.opacity = 0;
  // Set after the first item got its outputs, so that item keeps drawing its subtitles and the
  // style first shows on the second.
  observer->setSubtitleStyle(hidden);
  auto firstLegible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(first->outputs().at(1));
  EXPECT_FALSE(firstLegible->suppressesPlayerRendering());

  auto second = makeItem("second");
  observer->setPlayerItem(second);
  auto secondLegible =
      std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(second->outputs().at(1));
  EXPECT_TRUE(secondLegible->suppressesPlayerRendering());
  EXPECT_EQ(first->outputs().size(), 2u);  // a replaced item keeps its outputs
}

TEST_F(RCTPlayerObserverTest, ReassigningTheSameItemKeepsOneObservationAndOneOutputPerKind) {
  auto item = makeItem("i");
  observer->setPlayerItem(item);
  observer->setPlayerItem(item);
  EXPECT_EQ(itemObservations(*item), 4u);
  // Two and not four: the outputs of the first assignment are not added a second time.
  ASSERT_EQ(item->outputs().size(), 2u);

  auto player = makePlayer("p", item);
  loop.runUntilIdle();
  // The item has been assigned twice, so a leftover second delivery path would print this cue
  // twice.
  std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(item->outputs()[1])
      ->deliver({NSAttributedString::make("once")}, kCMTimeZero);
  loop.runUntilIdle();
  EXPECT_EQ(handler->take(), (Lines{"tracks i old=[0];new=[1]", "status i old=0;new=1",
                                    "bufferEmpty i old=true;new=false",
                                    "likelyToKeepUp i old=false;new=true", "legible once"}));
}

TEST_F(RCTPlayerObserverTest, ReplacingTheItemMovesItsObservations) {
  auto first = makeItem("first");
  auto second = makeItem("second");
  observer->setPlayerItem(first);
  observer->setPlayerItem(second);
  EXPECT_EQ(itemObservations(*first), 0u);
  EXPECT_EQ(itemObservations(*second), 4u);
  // Neither item is in a player, so both track lists are already empty. Setting a property
  // notifies even when the value stays equal, as the second item's line shows, so the silence of
  // the first means that its observation is gone.
  first->tracks.set({});
  second->tracks.set({});
  EXPECT_EQ(handler->take(), (Lines{"tracks second old=[0];new=[0]"}));
}

// --- Controller and layer ---

TEST_F(RCTPlayerObserverTest, AControllerReportsReadinessOverlayFrameAndPictureInPicture) {
  auto player = makePlayer("p");
  auto controller = std::make_shared<AVPlayerViewController>();
  controller->setPlayer(player);
  // Sized before the controller is handed over, so this frame is not reported itself and appears
  // as the old value of the next change.
  controller->view()->setFrame(CGRectMake(0, 0, 640, 360));
  handler->name(controller.get(), "c");
  handler->name(controller->contentOverlayView().get(), "overlay");
  observer->setPlayerViewController(controller);
  EXPECT_EQ(controller->delegate().get(),
            static_cast<AVPlayerViewControllerDelegate*>(observer.get()));

  engine->setReadyForDisplay(player, true);
  loop.runUntilIdle();
  // Resizing the view resizes the overlay along with it, and the overlay's frame is what the
  // observer watches.
  controller->view()->setFrame(CGRectMake(0, 0, 1920, 1080));
  controller->firePictureInPictureDidStart();
  controller->fireRestoreUserInterfaceForPictureInPictureStop();
  controller->firePictureInPictureDidStop();
  EXPECT_EQ(handler->take(), (Lines{"readyForDisplay c old=-;new=true",
                                    "overlayFrame overlay old=0,0,640x360;new=0,0,1920x1080",
                                    "pipEnter", "pipRestore", "pipExit"}));
  // The completion is kept and never called.
  EXPECT_TRUE(observer->restoreUserInterfaceForPIPStopCompletionHandler());
  // The controller holds no result from the restore completion, which shows that nobody has called
  // it.
  EXPECT_TRUE(controller->restoreCompletions().empty());
}

TEST_F(RCTPlayerObserverTest, ANewControllerTakesTheDelegateAndObservationsFromTheOldOne) {
  auto player = makePlayer("p");
  auto first = std::make_shared<AVPlayerViewController>();
  auto second = std::make_shared<AVPlayerViewController>();
  // Both controllers show the same player and have their overlays loaded, so a leftover
  // observation on the first would record a line of its own below.
  for (const auto& c : {first, second}) {
    c->setPlayer(player);
    c->view();
  }
  handler->name(second.get(), "second");
  observer->setPlayerViewController(first);
  observer->setPlayerViewController(second);

  EXPECT_EQ(first->delegate(), nullptr);
  EXPECT_EQ(first->readyForDisplay.observerCount(), 0u);
  first->firePictureInPictureDidStart();
  first->view()->setFrame(CGRectMake(0, 0, 10, 10));
  engine->setReadyForDisplay(player, true);
  loop.runUntilIdle();
  EXPECT_EQ(handler->take(), (Lines{"readyForDisplay second old=-;new=true"}));

  // Assigning nothing has to detach the delegate just as a replacement does.
  observer->setPlayerViewController(nullptr);
  EXPECT_EQ(second->delegate(), nullptr);
  EXPECT_EQ(second->contentOverlayView()->frame(), second->view()->bounds());
}

TEST_F(RCTPlayerObserverTest, AControllerWithoutOverlayGetsReadinessAndTheDelegateOnly) {
  auto player = makePlayer("p");
  auto controller = std::make_shared<AVPlayerViewController>();  // view not loaded: no overlay
  controller->setPlayer(player);
  handler->name(controller.get(), "c");
  observer->setPlayerViewController(controller);
  EXPECT_EQ(controller->delegate().get(),
            static_cast<AVPlayerViewControllerDelegate*>(observer.get()));

  controller->view()->setFrame(CGRectMake(0, 0, 10, 10));  // the overlay made now is not watched
  engine->setReadyForDisplay(player, true);
  loop.runUntilIdle();
  controller->firePictureInPictureDidStart();
  EXPECT_EQ(handler->take(), (Lines{"readyForDisplay c old=-;new=true", "pipEnter"}));
}

TEST_F(RCTPlayerObserverTest, ALayerReportsItsReadinessUntilItIsReplaced) {
  auto player = makePlayer("p");
  auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
  handler->name(layer.get(), "layer");
  observer->setPlayerLayer(layer);
  engine->setReadyForDisplay(player, true);
  loop.runUntilIdle();
  // The loop does not run before the layer is let go, so the line for false has to be recorded
  // during this call. The later change to true comes after the removal and is not heard.
  engine->setReadyForDisplay(player, false);
  observer->setPlayerLayer(nullptr);
  engine->setReadyForDisplay(player, true);
  loop.runUntilIdle();
  EXPECT_EQ(handler->take(), (Lines{"readyForDisplay layer old=-;new=true",
                                    "readyForDisplay layer old=-;new=false"}));
  EXPECT_EQ(layer->readyForDisplay.observerCount(), 0u);
}

// --- Periodic time observer ---

class TimeObserverTest : public RCTPlayerObserverTest {
 protected:
  // Leaves a loaded, playing player behind, since the ticks counted here need the position to
  // move. The final take() throws away the lines made on the way, so each test starts with an
  // empty record.
  TimeObserverTest() {
    item = makeItem("i");
    player = makePlayer("p", item);
    observer->setPlayer(player);
    loop.runUntilIdle();  // loaded and ready
    player->play();
    handler->take();
  }
  // Advances the loop and counts the recorded lines that start with "time ". The space matters:
  // without it "timeControlStatus" lines would count as ticks. take() empties the record, so lines
  // of other kinds from that span are lost to the caller.
  std::size_t ticksIn(Duration d) {
    loop.advance(d);
    std::size_t ticks = 0;
    for (const auto& line : handler->take()) ticks += line.rfind("time ", 0) == 0 ? 1 : 0;
    return ticks;
  }
  // Needs a running time observer; tests that have stopped it must not call this before starting
  // it again.
  CMTime interval() const { return observer->timeObserver()->interval(); }

  std::shared_ptr<AVPlayerItem> item;
  std::shared_ptr<AVPlayer> player;
};

TEST_F(TimeObserverTest, TicksEveryQuarterSecondByDefault) {
  ASSERT_NE(observer->timeObserver(), nullptr);
  // 250 milliseconds expressed in nanoseconds: 250000000 units at 1000000000 per second. These
  // checks look at the stored fields, whereas the later ones compare times by value, so 500 ms
  // equals 1/2.
  EXPECT_EQ(interval().value, 250000000);
  EXPECT_EQ(interval().timescale, 1000000000);
  EXPECT_EQ(ticksIn(1s), 4u);
}

TEST_F(TimeObserverTest, ANewIntervalWhileStoppedIsOnlyStoredUntilTheNextStart) {
  observer->removePlayerTimeObserver();
  observer->replaceTimeObserverIfSet(500);
  EXPECT_EQ(observer->timeObserver(), nullptr);
  EXPECT_EQ(player->timeObserverCount(), 0u);
  // The player is still playing, so the missing ticks are due to the missing observer and not to a
  // halted position.
  EXPECT_EQ(ticksIn(1s), 0u);

  observer->addTimeObserverIfNotSet();
  EXPECT_EQ(interval(), CMTimeMake(1, 2));
  EXPECT_EQ(ticksIn(1s), 2u);
  const auto running = observer->timeObserver();
  observer->addTimeObserverIfNotSet();  // already running: kept
  EXPECT_EQ(observer->timeObserver(), running);
}

TEST_F(TimeObserverTest, ANewIntervalWhileRunningReplacesTheObserver) {
  observer->replaceTimeObserverIfSet(1000);
  // The old observer has to leave the player before the new one counts; otherwise ticks would
  // arrive at both intervals.
  EXPECT_EQ(player->timeObserverCount(), 1u);
  EXPECT_EQ(interval(), CMTimeMake(1, 1));
  EXPECT_EQ(ticksIn(3s), 3u);
}

TEST_F(TimeObserverTest, AnIntervalThatIsNotAPositiveDurationIsIgnored) {
  // Zeros, negatives, not-a-number and the infinities are refused as they are. The last value
  // passes a plain test for being positive: 1e-9 ms is a millionth of a nanosecond, so it has to
  // be refused after rounding.
  const double cases[] = {0.0,
                          -0.0,
                          -250.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e-9};  // rounds to no nanosecond at all
  const auto running = observer->timeObserver();
  for (double value : cases) {
    SCOPED_TRACE(value);
    observer->replaceTimeObserverIfSet(value);
    EXPECT_EQ(observer->progressUpdateInterval(), 250.0);
    // The very same observer has to remain, because stopping and starting it again would shift the
    // phase of the ticks.
    EXPECT_EQ(observer->timeObserver(), running);
    EXPECT_EQ(player->timeObserverCount(), 1u);
  }
  EXPECT_EQ(ticksIn(1s), 4u);

  // Stopped, a bad value does not replace a good stored one either.
  observer->removePlayerTimeObserver();
  // The 500 is stored while stopped and the 0 that follows is dropped, so the restart below uses
  // half a second and neither 0 nor the default 250.
  observer->replaceTimeObserverIfSet(500);
  observer->replaceTimeObserverIfSet(0);
  observer->addTimeObserverIfNotSet();
  EXPECT_EQ(interval(), CMTimeMake(1, 2));
}

TEST_F(TimeObserverTest, RemovingWithoutAPlayerOnlyForgetsTheObserver) {
  // Taking the player away also removes the time observer from it, although the test keeps that
  // player alive and playing.
  observer->setPlayer(nullptr);
  EXPECT_EQ(player->timeObserverCount(), 0u);
  EXPECT_EQ(observer->timeObserver(), nullptr);
  observer->addPlayerTimeObserver();  // no player: none
  EXPECT_EQ(observer->timeObserver(), nullptr);
  EXPECT_EQ(ticksIn(1s), 0u);
}

// --- Notifications ---

TEST_F(RCTPlayerObserverTest, ListensToTheCurrentItemOnlyAndOncePerName) {
  auto item = makeItem("mine");
  auto other = makeItem("other");
  auto player = makePlayer("p", item);
  // The item to listen to comes from the player's current item; setPlayerItem() is never called in
  // this test.
  observer->setPlayer(player);
  observer->attachPlayerEventListeners();
  observer->attachPlayerEventListeners();  // repeated: still one registration per name
  EXPECT_EQ(registrations(), 4u);

  // The registrations are bound to one item, so the same names posted from another item leave no
  // line.
  postAll(other);
  postAll(item);
  EXPECT_EQ(handler->take(),
            (Lines{"reachEnd mine", "stalled mine", "failToFinish mine", "access mine"}));
}

TEST_F(RCTPlayerObserverTest, AnotherViewsStallOrFailureNoLongerReachesThisView) {
  auto otherHandler = std::make_shared<RecordingObserverHandler>();
  auto otherObserver = std::make_shared<RCTPlayerObserver>();
  // A second observer and handler stand for another view in the same process, sharing the one
  // notification centre.
  otherObserver->setHandlers(otherHandler);
  auto mine = makeItem("mine");
  auto theirs = makeItem("theirs");
  otherHandler->name(theirs.get(), "theirs");
  auto myPlayer = makePlayer("p", mine);
  auto theirPlayer = makePlayer("q", theirs);
  observer->setPlayer(myPlayer);
  otherObserver->setPlayer(theirPlayer);
  observer->attachPlayerEventListeners();
  otherObserver->attachPlayerEventListeners();

  engine->stall(theirs);
  engine->failToPlayToEnd(theirs, NSError::make("NSURLErrorDomain", -1005, "lost"));
  EXPECT_TRUE(handler->take().empty());
  // Neither item was given to an observer through setPlayerItem(), so the stall shows only as a
  // notification and adds no buffer lines.
  EXPECT_EQ(otherHandler->take(), (Lines{"stalled theirs", "failToFinish theirs"}));

  // The fixture cleans up for its own handler only; the end of this observer has to clear the
  // other one's registrations.
  otherObserver.reset();
  EXPECT_EQ(NotificationCenter::defaultCenter().registrationCount(otherHandler.get()), 0u);
}

TEST_F(RCTPlayerObserverTest, WithoutACurrentItemNoItemNotificationIsHeard) {
  auto stranger = makeItem("stranger");
  observer->attachPlayerEventListeners();  // no player
  EXPECT_EQ(registrations(), 0u);

  auto item = makeItem("mine");
  auto player = makePlayer("p", item);
  observer->setPlayer(player);
  observer->attachPlayerEventListeners();
  EXPECT_EQ(registrations(), 4u);
  player->replaceCurrentItemWithPlayerItem(nullptr);
  observer->attachPlayerEventListeners();  // no item now: the earlier ones go too
  EXPECT_EQ(registrations(), 0u);

  postAll(stranger);
  postAll(item);
  EXPECT_TRUE(handler->take().empty());
}

// Registering for a new item drops the registrations for the view's earlier items: an
// earlier item that lives on (or whose storage a later item reuses) is not heard.
TEST_F(RCTPlayerObserverTest, ARegistrationForAnEarlierItemGoesWhenTheNextIsAttached) {
  auto first = makeItem("first");
  auto second = makeItem("second");
  auto player = makePlayer("p", first);
  observer->setPlayer(player);
  observer->attachPlayerEventListeners();
  // The swap happens on the player alone. Attaching again reads its current item, drops the four
  // registrations for the first item and makes four for the second.
  player->replaceCurrentItemWithPlayerItem(second);
  observer->attachPlayerEventListeners();
  EXPECT_EQ(registrations(), 4u);
  postAll(first);
  EXPECT_TRUE(handler->take().empty());
  postAll(second);
  EXPECT_EQ(handler->take(),
            (Lines{"reachEnd second", "stalled second", "failToFinish second", "access second"}));
}

// --- Clearing and the end ---

TEST_F(RCTPlayerObserverTest, ClearPlayerEndsEverythingButTheLayerAndController) {
  auto item = makeItem("i");
  auto player = makePlayer("p", item);
  auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
  handler->name(layer.get(), "layer");
  observer->setPlayerItem(item);
  observer->setPlayer(player);
  observer->setPlayerLayer(layer);
  observer->attachPlayerEventListeners();
  int ownCalls = 0;  // a registration the view made for itself
  // Filed under the handler's address with no sender given, in the way a view would register for
  // application events. Clearing removes by that address, so this one goes together with the item
  // registrations.
  NotificationCenter::defaultCenter().addObserver(
      handler.get(), "UIApplicationDidBecomeActiveNotification", nullptr,
      [&](const Notification&) { ++ownCalls; });

  // Lets go of the player and the item but does not stop or destroy them; the test still owns
  // both, which is how the changes below can show that nobody listens.
  observer->clearPlayer();
  EXPECT_EQ(observer->player(), nullptr);
  EXPECT_EQ(observer->playerItem(), nullptr);
  EXPECT_EQ(playerObservations(*player), 0u);
  EXPECT_EQ(itemObservations(*item), 0u);
  EXPECT_EQ(player->timeObserverCount(), 0u);
  EXPECT_EQ(registrations(), 0u);

  postAll(item);
  NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification", nullptr);
  player->setVolume(0.5F);
  loop.runUntilIdle();  // the item loads and its first frame is ready
  EXPECT_EQ(ownCalls, 0);
  // The layer stays assigned and watched, so the first frame is still reported while the item's
  // loading and the volume change leave no line.
  EXPECT_EQ(handler->take(), (Lines{"readyForDisplay layer old=-;new=true"}));
  EXPECT_EQ(observer->playerLayer(), layer);
}

TEST_F(RCTPlayerObserverTest, TheObserversEndRemovesTheHandlersRegistrationsAndTimeObserver) {
  auto item = makeItem("i");
  auto player = makePlayer("p", item);
  observer->setPlayer(player);
  observer->attachPlayerEventListeners();
  ASSERT_EQ(registrations(), 4u);
  // The player outlives the observer here, so whatever the observer fails to take off would stay
  // on the player and be counted below.
  observer.reset();
  EXPECT_EQ(registrations(), 0u);
  EXPECT_EQ(player->timeObserverCount(), 0u);
  EXPECT_EQ(playerObservations(*player), 0u);
}

}  // namespace
