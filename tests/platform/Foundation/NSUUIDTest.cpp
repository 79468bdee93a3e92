/*
 * Checks generated identifiers for their text layout, their agreement with the raw bytes, their
 * randomness and their equality. Since each call to UUID gives a new random value, the layout and
 * randomness tests draw many of them; a single draw could satisfy a digit check by luck.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Foundation/NSUUID.h"

namespace {

bool isUppercaseHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

TEST(NSUUIDTest, StringHasTheVersion4Form) {
  for (int i = 0; i < 100; ++i) {
    const std::string text = NSUUID::UUID().UUIDString();
    SCOPED_TRACE(text);
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t p = 0; p < text.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23) {
        EXPECT_EQ(text[p], '-') << p;
      } else {
        EXPECT_TRUE(isUppercaseHex(text[p])) << p;
      }
    }
    EXPECT_EQ(text[14], '4');
    // This digit holds the variant: its top two bits are 1 and 0, which leaves 8, 9, A and B.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
  }
}

TEST(NSUUIDTest, StringSpellsTheBytesInOrder) {
  const NSUUID uuid = NSUUID::UUID();
  std::string hex;
  for (std::uint8_t byte : uuid.bytes()) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // High half first, so the byte 0xA7 is spelled "A7".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  std::string withoutDashes = uuid.UUIDString();
  std::erase(withoutDashes, '-');
  EXPECT_EQ(withoutDashes, hex);
}

TEST(NSUUIDTest, EveryRandomDigitVariesAndIdentifiersDiffer) {
  constexpr int kCount = 200;
  std::set<std::string> seen;
  // One set per character position, dashes included, collecting the characters seen there.
  std::vector<std::set<char>> digitsAt(36);
  for (int i = 0; i < kCount; ++i) {
    const std::string text = NSUUID::UUID().UUIDString();
    seen.insert(text);
    for (std::size_t p = 0; p < text.size(); ++p) digitsAt[p].insert(text[p]);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  for (std::size_t p = 0; p < digitsAt.size(); ++p) {
    const bool fixed = p == 8 || p == 13 || p == 14 || p == 18 || p == 23;
    // 200 draws of a random digit miss one of 4 values with negligible probability and
    // take a single value with none worth counting.
    if (fixed) {
      EXPECT_EQ(digitsAt[p].size(), 1u) << "position " << p;
    } else {
      // Position 19 has just four possible digits and must show them all; the others have sixteen
      // and must show at least half.
      EXPECT_GE(digitsAt[p].size(), p == 19 ? 4u : 8u) << "position " << p;
    }
  }
}

TEST(NSUUIDTest, EqualityComparesTheBytes) {
  const NSUUID a = NSUUID::UUID();
  const NSUUID copy = a;
  EXPECT_EQ(a, copy);
  EXPECT_NE(a, NSUUID::UUID());
}

}  // namespace
