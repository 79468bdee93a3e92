/*
 * Exercises the shared audio session's category, activation, output port, call record and
 * route-change notifications. The session is one shared object, so the fixture resets it around
 * each test. Failures are arranged beforehand with failNext and used up by later calls of the same
 * operation. state and stateString write the session's state as one string, which lets a test
 * check in one comparison that a refused call changed nothing.
 */
#include "platform/AVFAudio/AVAudioSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/TestLoop.h"

namespace {

using Operation = AVAudioSession::Operation;

class AVAudioSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { AVAudioSession::resetForTesting(); }
  // Resets afterwards as well, so that state and arranged failures do not reach other tests in the
  // same process.
  void TearDown() override { AVAudioSession::resetForTesting(); }

  AVAudioSession& session() { return *AVAudioSession::sharedInstance(); }

  // Everything a caller can observe of the session's state, for before/after checks.
  std::string state() {
    return session().category() + "/" + std::to_string(session().categoryOptions()) + "/" +
           (session().isActive() ? "active" : "inactive") + "/" +
           std::to_string(session().outputPortOverride());
  }

  TestLoop loop;
};

// One row of the success and failure test: call must perform the operation named in operation,
// since failNext is given that one, and stateAfterSuccess assumes a freshly reset session.
struct OperationCase {
  const char* name;
  Operation operation;
  std::function<bool(AVAudioSession&, NSErrorPtr*)> call;
  std::string stateAfterSuccess;
};

// Must keep the field order and separators of state(), as tests compare the two strings directly.
std::string stateString(const std::string& category, unsigned options, bool active,
                        std::uint64_t port) {
  return category + "/" + std::to_string(options) + "/" + (active ? "active" : "inactive") + "/" +
         std::to_string(port);
}

const OperationCase kOperations[] = {
    {"category alone", Operation::SetCategory,
     [](AVAudioSession& s, NSErrorPtr* e) {
       return s.setCategory(AVAudioSessionCategoryPlayback, e);
     },
     stateString(AVAudioSessionCategoryPlayback, 0, false, 0)},
    {"category with options", Operation::SetCategory,
     [](AVAudioSession& s, NSErrorPtr* e) {
       // The two options are separate bits, which the expected state shows combined as 3.
       return s.setCategory(
           AVAudioSessionCategoryAmbient,
           AVAudioSessionCategoryOptionMixWithOthers | AVAudioSessionCategoryOptionDuckOthers, e);
     },
     stateString(AVAudioSessionCategoryAmbient, 3, false, 0)},
    {"activate", Operation::SetActive,
     [](AVAudioSession& s, NSErrorPtr* e) { return s.setActive(true, e); },
     stateString(AVAudioSessionCategorySoloAmbient, 0, true, 0)},
    {"override port", Operation::OverrideOutputAudioPort,
     [](AVAudioSession& s, NSErrorPtr* e) {
       // None leaves the state as the reset made it, so this row tells success by the return value
       // and the call record alone.
       return s.overrideOutputAudioPort(AVAudioSessionPortOverrideNone, e);
     },
     stateString(AVAudioSessionCategorySoloAmbient, 0, false, 0)},
};

TEST_F(AVAudioSessionTest, StartsAsSoloAmbientInactiveWithoutOverride) {
  EXPECT_EQ(state(), stateString(AVAudioSessionCategorySoloAmbient, 0, false, 0));
  EXPECT_TRUE(session().calls().empty());
}

// Each row arranges one failure and calls twice: the first call must hand back the arranged error
// and leave the state alone, the second must succeed because the failure is used up.
TEST_F(AVAudioSessionTest, EachOperationSucceedsOrFailsOnceAsArranged) {
  for (const auto& c : kOperations) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each row needs its own reset to start from the same
    // state and an empty record.
    AVAudioSession::resetForTesting();
    const std::string before = state();
    auto arranged = NSError::make("TestDomain", 7, "arranged");
    session().failNext(c.operation, arranged);

    NSErrorPtr error;
    EXPECT_FALSE(c.call(session(), &error));
    EXPECT_EQ(error, arranged);
    EXPECT_EQ(state(), before);

    NSErrorPtr untouched;
    EXPECT_TRUE(c.call(session(), &untouched));
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(state(), c.stateAfterSuccess);

    // Two entries: the refused call is recorded as well, and failNext is not. The size is asserted
    // first because the lines below index into the record.
    ASSERT_EQ(session().calls().size(), 2u);
    EXPECT_EQ(session().calls()[0].operation, c.operation);
    EXPECT_FALSE(session().calls()[0].succeeded);
    EXPECT_TRUE(session().calls()[1].succeeded);
  }
}

// The category call in between succeeds and takes nothing from the SetActive failures. Of the
// three activations, the first gets first, the second uses up second, and the third finds none
// left.
TEST_F(AVAudioSessionTest, ArrangedFailuresAreUsedInOrderAndOnlyByTheirOperation) {
  auto first = NSError::make("TestDomain", 1, "first");
  auto second = NSError::make("TestDomain", 2, "second");
  session().failNext(Operation::SetActive, first);
  session().failNext(Operation::SetActive, second);

  EXPECT_TRUE(session().setCategory(AVAudioSessionCategoryPlayback, nullptr));
  NSErrorPtr error;
  EXPECT_FALSE(session().setActive(true, &error));
  EXPECT_EQ(error, first);
  EXPECT_FALSE(session().setActive(true, nullptr));  // the error may be ignored
  EXPECT_TRUE(session().setActive(true, &error));
  EXPECT_EQ(error, first);  // a success leaves the caller's error alone
  EXPECT_TRUE(session().isActive());
}

TEST_F(AVAudioSessionTest, AFailureWithoutAnErrorGivesAGenericOne) {
  session().failNext(Operation::SetCategory);
  NSErrorPtr error;
  EXPECT_FALSE(session().setCategory(AVAudioSessionCategoryPlayback, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->localizedDescription.empty());
}

TEST_F(AVAudioSessionTest, CategoryAloneClearsTheOptions) {
  // Options are set first so that the clearing can be seen; on a fresh session they are none
  // anyway.
  ASSERT_TRUE(session().setCategory(AVAudioSessionCategoryPlayback,
                                    AVAudioSessionCategoryOptionMixWithOthers, nullptr));
  ASSERT_TRUE(session().setCategory(AVAudioSessionCategoryAmbient, nullptr));
  EXPECT_EQ(session().category(), AVAudioSessionCategoryAmbient);
  EXPECT_EQ(session().categoryOptions(), AVAudioSessionCategoryOptionNone);
}

TEST_F(AVAudioSessionTest, RefusesAnUnknownCategory) {
  NSErrorPtr error;
  // Both forms of setCategory must check the name: the one without options here, the one with
  // options below. Neither refusal may change the category or the options.
  EXPECT_FALSE(session().setCategory("Playback", &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, -50);
  EXPECT_FALSE(session().setCategory("", AVAudioSessionCategoryOptionMixWithOthers, nullptr));
  EXPECT_EQ(session().category(), AVAudioSessionCategorySoloAmbient);
  EXPECT_EQ(session().categoryOptions(), AVAudioSessionCategoryOptionNone);
}

// The same override is refused under Playback and accepted under PlayAndRecord, so the category
// has to be set before the port.
TEST_F(AVAudioSessionTest, SpeakerOverrideNeedsPlayAndRecord) {
  NSErrorPtr error;
  ASSERT_TRUE(session().setCategory(AVAudioSessionCategoryPlayback, nullptr));
  EXPECT_FALSE(session().overrideOutputAudioPort(AVAudioSessionPortOverrideSpeaker, &error));
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(session().outputPortOverride(), AVAudioSessionPortOverrideNone);

  ASSERT_TRUE(session().setCategory(AVAudioSessionCategoryPlayAndRecord, nullptr));
  EXPECT_TRUE(session().overrideOutputAudioPort(AVAudioSessionPortOverrideSpeaker, nullptr));
  EXPECT_EQ(session().outputPortOverride(), AVAudioSessionPortOverrideSpeaker);
  EXPECT_TRUE(session().overrideOutputAudioPort(AVAudioSessionPortOverrideNone, nullptr));
  EXPECT_EQ(session().outputPortOverride(), AVAudioSessionPortOverrideNone);
}

TEST_F(AVAudioSessionTest, RecordsEveryCallWithItsArguments) {
  session().setCategory(AVAudioSessionCategoryAmbient, AVAudioSessionCategoryOptionDuckOthers,
                        nullptr);
  session().setCategory(AVAudioSessionCategoryPlayback, nullptr);
  session().setActive(true, nullptr);
  // Refused, since the category is Playback by now, yet still expected in the record with its
  // port.
  session().overrideOutputAudioPort(AVAudioSessionPortOverrideSpeaker, nullptr);

  using Call = AVAudioSession::Call;
  // Fields left out keep the defaults of Call. withOptions, set only in the first entry, tells the
  // two forms of setCategory apart.
  const std::vector<Call> expected = {
      Call{.operation = Operation::SetCategory,
           .category = AVAudioSessionCategoryAmbient,
           .options = AVAudioSessionCategoryOptionDuckOthers,
           .withOptions = true,
           .succeeded = true},
      Call{.operation = Operation::SetCategory,
           .category = AVAudioSessionCategoryPlayback,
           .succeeded = true},
      Call{.operation = Operation::SetActive, .active = true, .succeeded = true},
      Call{.operation = Operation::OverrideOutputAudioPort,
           .port = AVAudioSessionPortOverrideSpeaker,
           .succeeded = false},
  };
  EXPECT_EQ(session().calls(), expected);
}

TEST_F(AVAudioSessionTest, RouteChangeCarriesTheSessionAndTheReason) {
  int observer = 0;
  std::vector<AVAudioSessionRouteChangeReason> reasons;
  NotificationCenter::defaultCenter().addObserver(
      &observer, AVAudioSessionRouteChangeNotification, nullptr, [&](const Notification& n) {
        EXPECT_EQ(n.objectAs<AVAudioSession>(), AVAudioSession::sharedInstance());
        const auto* reason =
            n.userInfoValue<AVAudioSessionRouteChangeReason>(AVAudioSessionRouteChangeReasonKey);
        // A failed ASSERT leaves only the lambda, which keeps the dereference below from running
        // on null.
        ASSERT_NE(reason, nullptr);
        reasons.push_back(*reason);
      });
  session().postRouteChange(AVAudioSessionRouteChangeReasonNewDeviceAvailable);
  session().postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
  // The reasons are checked below without running the loop, so the observer must have been called
  // within postRouteChange.
  NotificationCenter::defaultCenter().removeObserver(&observer);

  EXPECT_EQ(reasons, (std::vector<AVAudioSessionRouteChangeReason>{
                         AVAudioSessionRouteChangeReasonNewDeviceAvailable,
                         AVAudioSessionRouteChangeReasonOldDeviceUnavailable}));
  // Pins the number itself, which comparing the constant by name would not.
  EXPECT_EQ(static_cast<int>(AVAudioSessionRouteChangeReasonOldDeviceUnavailable), 2);
}

TEST_F(AVAudioSessionTest, ResetForgetsStateCallsAndArrangedFailures) {
  session().setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptionMixWithOthers,
                        nullptr);
  session().setActive(true, nullptr);
  session().failNext(Operation::SetActive);
  AVAudioSession::resetForTesting();

  EXPECT_EQ(state(), stateString(AVAudioSessionCategorySoloAmbient, 0, false, 0));
  EXPECT_TRUE(session().calls().empty());
  // Succeeds only if the reset also dropped the failure arranged above, which would otherwise hit
  // this call.
  EXPECT_TRUE(session().setActive(true, nullptr));
}

}  // namespace
