#include <gtest/gtest.h>

#include <vector>

#include "ios/Video/Chapter.h"
#include "ios/Video/TextTrack.h"

namespace {

// Both list properties follow the same rules; each record keeps its own element.
template <typename Record>
class RecordList : public ::testing::Test {};

using ListRecords = ::testing::Types<TextTrack, Chapter>;
TYPED_TEST_SUITE(RecordList, ListRecords);

TYPED_TEST(RecordList, AbsentOrNotAListGivesNoList) {
  for (const OptionalValue& input :
       std::vector<OptionalValue>{std::nullopt, Value(nullptr), Value::object(), Value("[]")}) {
    EXPECT_FALSE(TypeParam::listFrom(input));
  }
}

TYPED_TEST(RecordList, EmptyListGivesEmptyList) {
  auto list = TypeParam::listFrom(Value::array());
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

TYPED_TEST(RecordList, OneRecordPerElementInOrder) {
  const Value given = Value::parse(R"([{"title": "first"}, 5, {"title": "third"}, null])");
  auto list = TypeParam::listFrom(given);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[0].title, "first");
  EXPECT_EQ((*list)[0].json, given[0]);
  EXPECT_EQ((*list)[1].title, "");
  EXPECT_FALSE((*list)[1].json);  // an element that is not a map gives a record from no map
  EXPECT_EQ((*list)[2].title, "third");
  EXPECT_EQ((*list)[2].json, given[2]);
  EXPECT_FALSE((*list)[3].json);
}

}  // namespace
