#include "encoding/gb18030.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/utf8.h"
#include "encoding/iconv_converter.h"

namespace brenvo {
namespace {

// The table codec must agree with the C library's GB18030 byte for byte.
std::string IconvDecode(const std::string& bytes) {
  return IconvConverter("GB18030", "UTF-8").DecodeLenient(bytes);
}

TEST(Gb18030, DecodesEveryTwoAndFourByteBmpCodeAsIconvDoes) {
  std::string all;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      all += {static_cast<char>(lead), static_cast<char>(trail), '|'};
    }
  }
  for (int b1 = 0x81; b1 <= 0x84; ++b1)
    for (int b2 = 0x30; b2 <= 0x39; ++b2)
      for (int b3 = 0x81; b3 <= 0xFE; ++b3)
        for (int b4 = 0x30; b4 <= 0x39; ++b4)
          all += {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                  static_cast<char>(b4)};
  EXPECT_EQ(DecodeGb18030(all), IconvDecode(all));
}

TEST(Gb18030, EncodesEveryCodePointAsIconvDoes) {
  std::string text;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    AppendUtf8(text, c);
  }
  // A few private-use code points have no GB18030 form in the C library: both write "?".
  const std::string expected = IconvConverter("UTF-8", "GB18030").EncodeLenient(text, "?");
  const std::string encoded = EncodeGb18030(text);
  EXPECT_EQ(encoded, expected);
  EXPECT_EQ(DecodeGb18030(encoded), IconvDecode(encoded));
  EXPECT_EQ(EncodeGb18030("\uE78D"), "?");
}

TEST(Gb18030, DecodesEveryFourByteCodeBeyondTheBmpAsIconvDoes) {
  std::string all;
  for (int b1 = 0x90; b1 <= 0xE3; ++b1)
    for (int b2 = 0x30; b2 <= 0x39; ++b2)
      for (int b3 = 0x81; b3 <= 0xFE; ++b3)
        for (int b4 = 0x30; b4 <= 0x39; ++b4)
          all += {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                  static_cast<char>(b4)};
  EXPECT_EQ(DecodeGb18030(all), IconvDecode(all));
}

TEST(Gb18030, DamagedInputResynchronisesAsIconvDoes) {
  const std::string cases[] = {
      "",
      "\x80",
      "\xFF",
      "\x81",
      "\x81\x7F",
      "\x81\x30",
      "\x81\x30\x81",
      "\x81\x30\x20\x30",
      "\x84\x31\xA5\x30",  // past the last BMP code
      "\x90\x30\x81\x30",
      "\xE3\x32\x9A\x35",
      "\xE3\x32\x9A\x36",  // U+10000, U+10FFFF, beyond
      "\xFE\x39\xFE\x39",
      "a\xD6\xD0"
      "b\xD6",
  };
  for (const std::string& bytes : cases)
    EXPECT_EQ(DecodeGb18030(bytes), IconvDecode(bytes)) << bytes;

  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(300, '\0');
    for (char& b : bytes)
      b = static_cast<char>(byte(random) < 96 ? 0x30 + byte(random) % 10 : byte(random));
    ASSERT_EQ(DecodeGb18030(bytes), IconvDecode(bytes)) << round;
  }
}

TEST(Gb18030, InvalidUtf8IsWrittenAsReplacementCharacter) {
  EXPECT_EQ(EncodeGb18030("a\xFF"
                          "b"),
            "a\x84\x31\xA4\x37"
            "b");
  EXPECT_EQ(EncodeGb18030("中\xE4\xB8"), "\xD6\xD0\x84\x31\xA4\x37\x84\x31\xA4\x37");
}

}  // namespace
}  // namespace brenvo
