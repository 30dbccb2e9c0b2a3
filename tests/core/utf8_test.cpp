#include "core/utf8.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

TEST(Utf8Count, ChineseCharactersCountOneEachAndCrLfCountsOnce) {
  struct Case {
    std::string_view text;
    std::size_t chars;
    std::size_t code_points;
    std::size_t utf16;
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {"abc", 3, 3, 3},
      {"中文", 2, 2, 2},
      {"a\r\nb", 3, 4, 4},
      {"\r\r\n\n", 3, 4, 4},           // lone CR and lone LF count on their own
      {"\xF0\x9F\x98\x80x", 2, 2, 3},  // a character outside the BMP is two UTF-16 units
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharCount(c.text), c.chars) << c.text;
    EXPECT_EQ(CodePointCount(c.text), c.code_points) << c.text;
    EXPECT_EQ(Utf16Length(c.text), c.utf16) << c.text;
  }
}

TEST(Utf8Validity, AcceptsShortestFormsAndRejectsTheRest) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("plain ascii text longer than eight bytes"));
  EXPECT_TRUE(IsValidUtf8("汉字と\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong slash
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(IsValidUtf8("abcdefgh\xE4\xB8"));  // cut off at the end
  EXPECT_FALSE(IsValidUtf8("\xD6\xD0\xCE\xC4"));  // GBK bytes of 中文
}

TEST(Utf8Decode, InvalidBytesBecomeReplacementOneByteAtATime) {
  const std::string text = "a\xFF中";
  std::size_t pos = 0;
  EXPECT_EQ(DecodeUtf8At(text, pos), U'a');
  EXPECT_EQ(DecodeUtf8At(text, pos), kReplacementChar);
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(DecodeUtf8At(text, pos), U'中');
  EXPECT_EQ(pos, text.size());

  std::string out;
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, U'字');
  EXPECT_EQ(out, "\xEF\xBF\xBD字");
}

TEST(Utf8Offsets, ByteOffsetOfCharSkipsCrLfAsOne) {
  EXPECT_EQ(ByteOffsetOfChar("中文字", 2), 6u);
  EXPECT_EQ(ByteOffsetOfChar("a\r\nb", 2), 3u);
  EXPECT_EQ(ByteOffsetOfChar("ab", 5), 2u);
}

}  // namespace
}  // namespace brenvo
