/*
 * Checks how remote commands deliver events to their handlers and how the shared command center
 * keeps and resets them. A handler is added to one command and gives back a token for removing it;
 * sending builds an event, calls the handlers in turn and returns their statuses. An empty result
 * therefore means that nobody was called. The center is shared by the process, so the fixture
 * resets it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MediaPlayer/MPChangePlaybackPositionCommandEvent.h"
#include "platform/MediaPlayer/MPRemoteCommandCenter.h"
#include "platform/MediaPlayer/MPSkipIntervalCommandEvent.h"
#include "platform/core/TestLoop.h"

namespace {

class MPRemoteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { MPRemoteCommandCenter::resetForTesting(); }
  // The handlers capture locals of the test body by reference, so they must not stay registered
  // once it has ended.
  void TearDown() override { MPRemoteCommandCenter::resetForTesting(); }

  TestLoop loop;
  MPRemoteCommandCenter& center = MPRemoteCommandCenter::sharedCommandCenter();
};

using Statuses = std::vector<MPRemoteCommandHandlerStatus>;

}  // namespace

TEST_F(MPRemoteCommandTest, HandlersRunInOrderAddedAndAnswerTheirStatuses) {
  std::vector<std::string> calls;
  auto first = center.playCommand().addTargetWithHandler([&](const MPRemoteCommandEvent& event) {
    // The event points at the very command that sent it, so one handler can serve several commands
    // and tell them apart.
    EXPECT_EQ(event.command(), &center.playCommand());
    calls.push_back("first");
    return MPRemoteCommandHandlerStatusSuccess;
  });
  auto second = center.playCommand().addTargetWithHandler([&](const MPRemoteCommandEvent&) {
    calls.push_back("second");
    return MPRemoteCommandHandlerStatusNoSuchContent;
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // One status per handler, in the order added. A handler's failure status does not replace the
  // others or hide them.
  EXPECT_EQ(center.playCommand().send(), (Statuses{MPRemoteCommandHandlerStatusSuccess,
                                                   MPRemoteCommandHandlerStatusNoSuchContent}));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  // Other commands have no handler and deliver nothing.
  EXPECT_TRUE(center.pauseCommand().send().empty());
}

TEST_F(MPRemoteCommandTest, RemovingByTokenRemovesOnlyThatHandler) {
  // Separate counters show which handler ran, which the target count alone could not.
  int firstCalls = 0;
  int secondCalls = 0;
  auto first = center.pauseCommand().addTargetWithHandler([&](const MPRemoteCommandEvent&) {
    ++firstCalls;
    return MPRemoteCommandHandlerStatusSuccess;
  });
  auto second = center.pauseCommand().addTargetWithHandler([&](const MPRemoteCommandEvent&) {
    ++secondCalls;
    return MPRemoteCommandHandlerStatusCommandFailed;
  });
  // Removal must tolerate stale, null and foreign tokens, since callers may clean up twice. After
  // all four calls just the second handler is left.
  center.pauseCommand().removeTarget(first);
  center.pauseCommand().removeTarget(first);    // again: nothing
  center.pauseCommand().removeTarget(nullptr);  // none: nothing
  center.playCommand().removeTarget(second);    // another command's token: nothing
  EXPECT_EQ(center.pauseCommand().targetCount(), 1U);

  // The single status belongs to the second handler, which proves that the right one was removed.
  EXPECT_EQ(center.pauseCommand().send(), Statuses{MPRemoteCommandHandlerStatusCommandFailed});
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 1);
}

TEST_F(MPRemoteCommandTest, TokensOfDifferentCommandsNeverMatch) {
  // The first handler of each command: equal positions must not make tokens interchangeable.
  auto play = center.playCommand().addTargetWithHandler(
      [](const MPRemoteCommandEvent&) { return MPRemoteCommandHandlerStatusSuccess; });
  auto pause = center.pauseCommand().addTargetWithHandler(
      [](const MPRemoteCommandEvent&) { return MPRemoteCommandHandlerStatusSuccess; });
  // Both handlers were the first of their command, so a token that was merely a position would
  // remove the pause handler here.
  center.pauseCommand().removeTarget(play);
  EXPECT_EQ(center.pauseCommand().targetCount(), 1U);
  center.pauseCommand().removeTarget(pause);
  EXPECT_EQ(center.pauseCommand().targetCount(), 0U);
  // The earlier attempt with the play token on the pause command left the play command's own
  // handler in place.
  EXPECT_EQ(center.playCommand().targetCount(), 1U);
}

TEST_F(MPRemoteCommandTest, AHandlerRemovedDuringDeliveryIsNotCalled) {
  // Declared ahead of the first handler, which captures it by reference, and assigned only when
  // the second is added. It is filled in by the time send runs.
  MPRemoteCommandTarget second;
  int secondCalls = 0;
  center.playCommand().addTargetWithHandler([&](const MPRemoteCommandEvent&) {
    // Changes the list of handlers while send is going through it. Delivery has to survive this
    // and must check that a handler is still registered before calling it.
    center.playCommand().removeTarget(second);
    return MPRemoteCommandHandlerStatusSuccess;
  });
  second = center.playCommand().addTargetWithHandler([&](const MPRemoteCommandEvent&) {
    ++secondCalls;
    return MPRemoteCommandHandlerStatusSuccess;
  });
  // Only the first handler's status is returned; the removed one leaves no placeholder entry.
  EXPECT_EQ(center.playCommand().send(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(MPRemoteCommandTest, ADisabledCommandDeliversNothing) {
  int calls = 0;
  center.playCommand().addTargetWithHandler([&](const MPRemoteCommandEvent&) {
    ++calls;
    return MPRemoteCommandHandlerStatusSuccess;
  });
  // Disabling keeps the handler registered but stops delivery, so send returns no statuses at all.
  center.playCommand().setEnabled(false);
  EXPECT_TRUE(center.playCommand().send().empty());
  EXPECT_EQ(calls, 0);
  // A null handler is refused with a null token, which removeTarget accepts as nothing to do.
  EXPECT_EQ(center.playCommand().addTargetWithHandler(nullptr), nullptr);
}

TEST_F(MPRemoteCommandTest, SkipAndPositionEventsCarryTheirValues) {
  std::vector<double> skips;
  std::vector<double> positions;
  // Both skip commands share one type, so the same handler code is added to each and their
  // intervals land in one list.
  for (MPSkipIntervalCommand* command :
       {&center.skipForwardCommand(), &center.skipBackwardCommand()}) {
    command->addTargetWithHandler([&](const MPRemoteCommandEvent& event) {
      // Handlers receive the base event type, so the interval is reached by a checked cast. It
      // gives null for any other kind of event, and the handler then answers with a failure.
      auto* skip = dynamic_cast<const MPSkipIntervalCommandEvent*>(&event);
      if (skip == nullptr) return MPRemoteCommandHandlerStatusCommandFailed;
      skips.push_back(skip->interval());
      return MPRemoteCommandHandlerStatusSuccess;
    });
  }
  center.changePlaybackPositionCommand().addTargetWithHandler(
      [&](const MPRemoteCommandEvent& event) {
        auto* change = dynamic_cast<const MPChangePlaybackPositionCommandEvent*>(&event);
        if (change == nullptr) return MPRemoteCommandHandlerStatusCommandFailed;
        positions.push_back(change->positionTime());
        return MPRemoteCommandHandlerStatusSuccess;
      });

  // The interval before anyone sets one, which the forward skip below delivers.
  EXPECT_EQ(center.skipForwardCommand().preferredIntervals(), std::vector<double>{15.0});
  // sendSkip delivers the first preferred interval, so 10.0 is expected and 30.0 is not used.
  center.skipBackwardCommand().setPreferredIntervals({10.0, 30.0});
  EXPECT_EQ(center.skipForwardCommand().sendSkip(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(center.skipBackwardCommand().sendSkip(), Statuses{MPRemoteCommandHandlerStatusSuccess});
  EXPECT_EQ(center.changePlaybackPositionCommand().sendPosition(42.5),
            Statuses{MPRemoteCommandHandlerStatusSuccess});
  // A plain event where a position event is expected.
  EXPECT_EQ(center.changePlaybackPositionCommand().send(),
            Statuses{MPRemoteCommandHandlerStatusCommandFailed});
  // Forward was sent first with its default 15.0, then backward with 10.0.
  EXPECT_EQ(skips, (std::vector<double>{15.0, 10.0}));
  EXPECT_EQ(positions, std::vector<double>{42.5});
}

TEST_F(MPRemoteCommandTest, ResetRemovesEveryHandlerAndRestoresDefaults) {
  center.playCommand().addTargetWithHandler(
      [](const MPRemoteCommandEvent&) { return MPRemoteCommandHandlerStatusSuccess; });
  center.skipForwardCommand().addTargetWithHandler(
      [](const MPRemoteCommandEvent&) { return MPRemoteCommandHandlerStatusSuccess; });
  // An empty list differs from the default, so the check after the reset proves that 15.0 was
  // restored rather than never changed.
  center.skipForwardCommand().setPreferredIntervals({});
  center.pauseCommand().setEnabled(false);
  // One handler on play and one on skip forward, summed over the commands.
  EXPECT_EQ(center.totalTargetCount(), 2U);

  MPRemoteCommandCenter::resetForTesting();
  EXPECT_EQ(center.totalTargetCount(), 0U);
  EXPECT_EQ(center.skipForwardCommand().preferredIntervals(), std::vector<double>{15.0});
  // The enabled flag is part of the reset too; a command left disabled would silently deliver
  // nothing in a later test.
  EXPECT_TRUE(center.pauseCommand().isEnabled());
}
