#include "encoding/pinyin.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

TEST(HanziPinyin, FirstReadingWithoutToneInsideGb2312) {
  struct Case {
    const char* character;
    const char* pinyin;
  };
  const Case cases[] = {
      {"啊", "a"},  // first character of the area (B0A1)
      {"中", "zhong"},   {"国", "guo"},    {"的", "de"},  {"行", "xing"},
      {"长", "zhang"},   {"绿", "lv"},     {"女", "nv"},  {"略", "lve"},
      {"嗯", "n"},       {"双", "shuang"}, {"齄", "zha"},  // last character of the area (F7FE)
      {"中国", "zhong"},                                   // only the first character counts
  };
  for (const Case& c : cases) EXPECT_EQ(HanziPinyin(c.character), c.pinyin) << c.character;
}

TEST(HanziPinyin, EmptyOutsideTheGb2312ChineseArea) {
  const char* outside[] = {
      "",           "a", "1",    "，",  // GB2312 symbol area A3AC
      "們",                             // traditional: GBK only
      "丂",                             // GBK only (8140)
      "\U00020000", "😀", "\xFF",
  };
  for (const char* c : outside) EXPECT_EQ(HanziPinyin(c), "") << c;
}

TEST(HanziPinyin, EveryCharacterOfTheAreaHasLowerCaseLetters) {
  int with_reading = 0;
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string bytes = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string pinyin = HanziPinyin(FromAnsiBytes(bytes));
      if (pinyin.empty()) continue;
      ++with_reading;
      for (char ch : pinyin) ASSERT_TRUE(ch >= 'a' && ch <= 'z') << pinyin;
    }
  }
  EXPECT_EQ(with_reading, 6763);  // every Chinese character of GB2312
}

}  // namespace
}  // namespace brenvo
