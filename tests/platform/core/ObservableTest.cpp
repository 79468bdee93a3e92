/*
 * Checks when an observable value calls its observers, which values they receive and how handles
 * control their lifetime. Callbacks run inside the assignment, in registration order, and may
 * invalidate handles or assign again while running. A registration lasts as long as its handle, so
 * each test keeps the handle in a variable.
 */
#include "platform/core/Observable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::string describe(const ObservedChange<int>& change) {
  // A missing value prints as "-", so a change from 1 to 2 reads "1>2", and one observed without
  // the old value reads "->2".
  auto part = [](const std::optional<int>& v) { return v ? std::to_string(*v) : "-"; };
  return part(change.oldValue) + ">" + part(change.newValue);
}
}  // namespace

TEST(Observable, EveryAssignmentNotifiesWithTheRequestedValuesAndNoInitialDelivery) {
  struct Case {
    ObservingOptions options;
    std::vector<std::string> expected;
  };
  // Each case starts at 1 and assigns 2, 2 and 3. The options only choose which values are filled
  // in; even None gets three calls.
  const Case cases[] = {
      {ObservingOptions::None, {"->-", "->-", "->-"}},
      {ObservingOptions::New, {"->2", "->2", "->3"}},
      {ObservingOptions::Old, {"1>-", "2>-", "2>-"}},
      {ObservingOptions::Old | ObservingOptions::New, {"1>2", "2>2", "2>3"}},
  };
  for (const auto& c : cases) {
    Observable<int> value(1);
    std::vector<std::string> seen;
    auto handle =
        value.observe(c.options, [&](const auto& change) { seen.push_back(describe(change)); });
    EXPECT_TRUE(seen.empty());
    value = 2;
    value.set(2);  // an equal value still notifies
    value = 3;
    EXPECT_EQ(seen, c.expected);
  }
}

TEST(Observable, InvalidateStopsCallbacksEvenFromInsideARunningCallback) {
  Observable<int> value(0);
  std::vector<std::string> seen;
  // Both handles are declared first so that the first callback can refer to the second.
  ObservationHandle first, second;
  first = value.observe(ObservingOptions::New, [&](const auto&) {
    seen.push_back("first");
    // The callback invalidates its own registration and then still uses its captures, so it must
    // stay alive until it returns.
    first.invalidate();   // itself
    second.invalidate();  // a later observer of the same change
  });
  second = value.observe(ObservingOptions::New, [&](const auto&) { seen.push_back("second"); });
  value = 1;
  value = 2;
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  EXPECT_EQ(value.observerCount(), 0u);
}

TEST(Observable, DestroyingTheHandleReleasesTheCallbackAndItsCaptures) {
  Observable<int> value;
  auto captured = std::make_shared<int>(0);
  {
    auto handle = value.observe(ObservingOptions::New, [captured](const auto&) {});
    // One owner is here and the other is the capture stored with the registration.
    EXPECT_EQ(captured.use_count(), 2);
    EXPECT_EQ(value.observerCount(), 1u);
  }
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(value.observerCount(), 0u);
}

TEST(Observable, AHandleMayOutliveItsObservableAndMovedHandlesKeepOneRegistration) {
  ObservationHandle outlived;
  {
    Observable<int> value;
    outlived = value.observe(ObservingOptions::New, [](const auto&) {});
  }
  // The observable is already destroyed, so the handle must cope without reaching into it.
  outlived.invalidate();
  EXPECT_FALSE(outlived.isValid());

  Observable<int> value;
  int calls = 0;
  ObservationHandle a = value.observe(ObservingOptions::New, [&](const auto&) { ++calls; });
  // Moving passes the registration on, so the next assignment makes one call, not two.
  ObservationHandle b = std::move(a);
  value = 1;
  EXPECT_EQ(calls, 1);
  // Assigning over a live handle ends its old registration. The next change adds only 10 to the 1
  // already counted; with both active the total would be 12.
  b = value.observe(ObservingOptions::New, [&](const auto&) { calls += 10; });  // replaces
  value = 2;
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(value.observerCount(), 1u);
}

TEST(Observable, ACallbackThatReassignsSeesNestedChangesInOrder) {
  Observable<int> value(0);
  std::vector<std::string> seen;
  auto bump = value.observe(ObservingOptions::New, [&](const auto& change) {
    // Assigning 1 reaches this observer first, and it assigns 2 before the recorder has heard of
    // the 1. The nested round calls it again with 2, where the condition stops the recursion.
    if (*change.newValue == 1) value = 2;
  });
  auto record = value.observe(ObservingOptions::Old | ObservingOptions::New,
                              [&](const auto& change) { seen.push_back(describe(change)); });
  value = 1;
  // The nested assignment is delivered first; the outer delivery keeps its own values.
  EXPECT_EQ(seen, (std::vector<std::string>{"1>2", "0>1"}));
}
