// The one UTF-8 reader: every length, the forms that are not UTF-8 (overlong, surrogates, past
// U+10FFFF, stray continuation bytes, bytes no character starts with) and a character cut short.
#include "toolkit/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace velmora {
namespace {

TEST(Utf8, ReadsOneCharacterOrSaysWhyNot) {
  using enum Utf8Read::Status;
  struct Case {
    std::string_view bytes;
    Utf8Read::Status status;
    char32_t codePoint;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", kComplete, U'a', 1},
      {"\xc3\xa9z", kComplete, U'\u00e9', 2},
      {"\xe2\x96\x91", kComplete, U'\u2591', 3},
      {"\xf0\x9f\x98\x80", kComplete, U'\U0001F600', 4},
      {"\xf4\x8f\xbf\xbf", kComplete, U'\U0010FFFF', 4},
      {"\xe2\x96", kNeedMore, 0, 0},
      {"\xf0", kNeedMore, 0, 0},
      {"\xc0\xaf", kInvalid, 0, 0},          // overlong
      {"\xe0\x80\xaf", kInvalid, 0, 0},      // overlong
      {"\xed\xa0\x80", kInvalid, 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", kInvalid, 0, 0},  // past U+10FFFF
      {"\x80", kInvalid, 0, 0},              // a continuation byte alone
      {"\xc3"
       "a",
       kInvalid, 0, 0},
      {"\xf5\x80\x80\x80", kInvalid, 0, 0},
      {"\xff", kInvalid, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Utf8Read read = ReadUtf8(c.bytes);
    EXPECT_EQ(read.status, c.status);
    if (c.status == kComplete) {
      EXPECT_EQ(read.codePoint, c.codePoint);
      EXPECT_EQ(read.length, c.length);
    }
  }
}

}  // namespace
}  // namespace velmora
