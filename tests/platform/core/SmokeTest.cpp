/*
 * Constructs a loop and an observable to show that the core headers compile and link together.
 */
#include <gtest/gtest.h>

#include "platform/core/Observable.h"
#include "platform/core/Task.h"
#include "platform/core/TestLoop.h"
#include "platform/core/Value.h"

TEST(Smoke, Builds) {
  TestLoop loop;
  Observable<int> x(1);
  EXPECT_EQ(x.get(), 1);
}
