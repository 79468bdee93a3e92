/*
 * Checks the shared count of activities that say the application is busy. One without a condition
 * counts from construction to destruction; one with a condition counts only while that condition
 * returns true when asked. The first two tests compare against the count at their start, while the
 * last needs it to be zero.
 */
#include "platform/UIKit/UIApplicationActivity.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

TEST(UIApplicationActivity, CountsForAsLongAsItLivesWithoutACondition) {
  const int before = UIApplicationActivity::activeCount();
  {
    UIApplicationActivity first;
    auto second = std::make_shared<UIApplicationActivity>();
    EXPECT_EQ(UIApplicationActivity::activeCount(), before + 2);
    // Held by a completion that another thread drops.
    std::thread([held = std::move(second)]() mutable { held.reset(); }).join();
    // The join above guarantees that the other thread has dropped its activity before the count is
    // read.
    EXPECT_EQ(UIApplicationActivity::activeCount(), before + 1);
  }
  EXPECT_EQ(UIApplicationActivity::activeCount(), before);
}

TEST(UIApplicationActivity, WithAConditionCountsOnlyWhileItHolds) {
  const int before = UIApplicationActivity::activeCount();
  bool loading = true;
  std::optional<UIApplicationActivity> element;
  // The condition holds loading by reference, so loading is declared first and outlives the
  // activity.
  element.emplace([&loading] { return loading; });
  EXPECT_EQ(UIApplicationActivity::activeCount(), before + 1);
  loading = false;  // asked each time: no one has to tell the activity
  EXPECT_EQ(UIApplicationActivity::activeCount(), before);
  loading = true;
  EXPECT_EQ(UIApplicationActivity::activeCount(), before + 1);
  element.reset();  // gone, whatever its condition says
  EXPECT_EQ(UIApplicationActivity::activeCount(), before);
}

TEST(UIApplicationActivity, AnyActiveStopsAtTheFirstThatCounts) {
  // An activity left over could answer before those made here, and the test would then prove
  // nothing about their order.
  ASSERT_EQ(UIApplicationActivity::activeCount(), 0) << "another test left an activity";
  EXPECT_FALSE(UIApplicationActivity::anyActive());
  int askedAfter = 0;
  UIApplicationActivity idle([] { return false; });
  UIApplicationActivity playing([] { return true; });
  // This condition would hold if asked and leaves a trace of the asking, so a zero shows that the
  // search had already ended at playing.
  UIApplicationActivity later([&askedAfter] { return ++askedAfter > 0; });
  EXPECT_TRUE(UIApplicationActivity::anyActive());
  EXPECT_EQ(askedAfter, 0) << "the conditions after the first that holds are not asked";
  {
    UIApplicationActivity unconditional;
    EXPECT_TRUE(UIApplicationActivity::anyActive());
  }
}

}  // namespace
