/*
 * Pins the exact description text: domain, signed code and quoted message, with the reason and the
 * suggestion left out.
 */
#include "platform/Foundation/NSError.h"

#include <gtest/gtest.h>

TEST(NSError, DescriptionNamesDomainCodeAndLocalizedDescription) {
  const auto error = NSError::make("NSOSStatusErrorDomain", -50, "The operation failed.",
                                   "A reason", "A suggestion");
  EXPECT_EQ(error->description(),
            "Error Domain=NSOSStatusErrorDomain Code=-50 \"The operation failed.\"");
  EXPECT_EQ(NSError::make("D", 7, "")->description(), "Error Domain=D Code=7 \"\"");
}
