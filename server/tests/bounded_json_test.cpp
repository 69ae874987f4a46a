/*
 * Checks ParseBoundedObject, which takes a text with limits on its size and nesting and gives a
 * value only for one complete JSON object within both.
 */
#include "bounded_json.h"

#include <gtest/gtest.h>

namespace wz::server {
namespace {

TEST(BoundedJsonTest, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    const char* text;
    int depth;
  } cases[] = {
      {R"({})", 1},
      {R"({"a":[1,{"b":2}]})", 3},
      {R"({"a":"[[[[{{{{"})", 1},
      {R"({"a":"\"[[[","b":[]})", 2},
      {R"({"a":"\\","b":[[]]})", 3},
  };
  for (const Case& c : cases) {
    // Each text passes at exactly its depth and fails at one less, so a miscount either way shows.
    // In the second case the object, the array and the inner object make 3.
    EXPECT_FALSE(ParseBoundedObject(c.text, {64, c.depth}).tooDeep) << c.text;
    EXPECT_TRUE(ParseBoundedObject(c.text, {64, c.depth - 1}).tooDeep) << c.text;
  }
}

TEST(BoundedJsonTest, RefusesTooDeepTooLargeAndNonObjects) {
  JsonLimits limits{64, 3};
  EXPECT_TRUE(ParseBoundedObject(R"({"a":[{"b":1}]})", limits).value);
  ParsedJson deep = ParseBoundedObject(R"({"a":[{"b":[1]}]})", limits);
  EXPECT_FALSE(deep.value);
  EXPECT_TRUE(deep.tooDeep);
  // A hundred thousand brackets never reach the JSON library.
  std::string bomb(100000, '[');
  // The size limit of 200000 leaves room for this text, so the depth alone refuses it.
  ParsedJson b = ParseBoundedObject(bomb, {200000, 8});
  EXPECT_TRUE(b.tooDeep);
  EXPECT_FALSE(ParseBoundedObject(std::string(65, ' '), limits).value);
  EXPECT_FALSE(ParseBoundedObject("[1]", limits).value);
  EXPECT_FALSE(ParseBoundedObject("{\"a\":1,}", limits).value);
  EXPECT_FALSE(ParseBoundedObject("{\"a\":1} x", limits).value);
}

}  // namespace
}  // namespace wz::server
