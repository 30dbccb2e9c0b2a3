/*
 * Tests the charset layer. DecodeBytes and DecodeText pick an encoding from a byte-order mark, a
 * charset declared in the HTML head, or UTF-8 validity, and report which one they used.
 * SniffMetaCharset gives a small code for the declared charset. ConvertCharset converts by charset
 * name, all or nothing. The ANSI and UTF-16 helpers convert leniently, with U+FFFD in place of bad
 * input. EncodeText writes a target encoding together with its mark. The expectations treat ANSI
 * as the system code page (GBK, with four-byte GB18030 sequences beyond it), and a last test feeds
 * EncodeText output back through DecodeBytes.
 */
#include "encoding/text_encoding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace brenvo {
namespace {

using namespace std::string_literals;

// 中文测试 in GBK, in Big5, and in UTF-16.
const std::string kGbkChinese = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";
const std::string kBig5Chinese = "\xA4\xA4\xA4\xE5";  // 中文
// These are the same two code units low byte first and high byte first, without a mark; cases that
// want detection add the mark themselves.
const std::string kUtf16LeChinese = "\x2D\x4E\x87\x65"s;
const std::string kUtf16BeChinese = "\x4E\x2D\x65\x87"s;

// code is the encoding asked for, with kDetect leaving the choice to DecodeBytes. text and used
// are the expected text and the encoding DecodeBytes reports it applied.
struct DecodeCase {
  const char* name;
  std::string bytes;
  CharsetCode code;
  std::string text;
  CharsetCode used;
};

TEST(DecodeBytes, DetectsOrAppliesTheEncoding) {
  // The page declares utf-8 but holds an invalid byte. The declaration still wins, and the byte
  // becomes U+FFFD instead of the page falling back to ANSI.
  const std::string utf8_page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
      "</head><body>中\xFF</body></html>";
  // Rules the cases pin down: asking for ANSI on valid UTF-8 still gives UTF-8. Codes 3 and 4 drop
  // the first two bytes without checking them. An unquoted Big5-HKSCS is taken as Big5 because
  // Big5 matches first. Text stops at the first zero byte or zero code unit. Empty input reports
  // kAnsi. A trailing odd byte or an unpaired surrogate becomes U+FFFD without leaving UTF-16.
  const DecodeCase cases[] = {
      {"utf-8 without mark or meta is utf-8", "中文测试", CharsetCode::kDetect, "中文测试",
       CharsetCode::kUtf8},
      {"gbk chinese is ansi", kGbkChinese, CharsetCode::kDetect, "中文测试", CharsetCode::kAnsi},
      {"utf-8 mark", "\xEF\xBB\xBF中文", CharsetCode::kDetect, "中文", CharsetCode::kUtf8},
      {"utf-16le mark", "\xFF\xFE" + kUtf16LeChinese, CharsetCode::kDetect, "中文",
       CharsetCode::kUtf16Le},
      {"utf-16be mark", "\xFE\xFF" + kUtf16BeChinese, CharsetCode::kDetect, "中文",
       CharsetCode::kUtf16Be},
      {"ansi asked but valid utf-8 given", "中文", CharsetCode::kAnsi, "中文", CharsetCode::kUtf8},
      {"ansi asked and gbk given", kGbkChinese, CharsetCode::kAnsi, "中文测试", CharsetCode::kAnsi},
      {"utf-8 asked, mark skipped", "\xEF\xBB\xBF中", CharsetCode::kUtf8, "中", CharsetCode::kUtf8},
      {"utf-8 asked, invalid bytes replaced",
       "a\xFF"
       "b",
       CharsetCode::kUtf8, "a\uFFFDb", CharsetCode::kUtf8},
      {"code 3 skips two bytes unchecked", "\0\0"s + kUtf16LeChinese, CharsetCode::kUtf16Le, "中文",
       CharsetCode::kUtf16Le},
      {"code 4 skips two bytes unchecked", "ab" + kUtf16BeChinese, CharsetCode::kUtf16Be, "中文",
       CharsetCode::kUtf16Be},
      {"meta utf-8 keeps utf-8 for invalid bytes", utf8_page, CharsetCode::kDetect,
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=utf-8\"></head><body>中\uFFFD"
       "</body></html>",
       CharsetCode::kUtf8},
      {"meta big5", "<head><meta charset=Big5></head>" + kBig5Chinese, CharsetCode::kDetect,
       "<head><meta charset=Big5></head>中文", CharsetCode::kBig5},
      {"meta big5-hkscs quoted", "<head><meta charset=\"Big5-HKSCS\"></head>" + kBig5Chinese,
       CharsetCode::kDetect, "<head><meta charset=\"Big5-HKSCS\"></head>中文",
       CharsetCode::kBig5Hkscs},
      {"meta big5-hkscs unquoted matches big5 first",
       "<head><meta charset=Big5-HKSCS></head>" + kBig5Chinese, CharsetCode::kDetect,
       "<head><meta charset=Big5-HKSCS></head>中文", CharsetCode::kBig5},
      {"big5 asked, broken big5 read leniently", kBig5Chinese + "\xA4", CharsetCode::kBig5,
       "中文\uFFFD", CharsetCode::kBig5},
      {"text ends at the first zero", "ab\0cd"s, CharsetCode::kDetect, "ab", CharsetCode::kUtf8},
      {"utf-16 text ends at the first zero",
       "\xFF\xFE"
       "a\0\0\0b\0"s,
       CharsetCode::kDetect, "a", CharsetCode::kUtf16Le},
      {"empty input is empty ansi", "", CharsetCode::kDetect, "", CharsetCode::kAnsi},
      {"only a utf-8 mark is empty utf-8", "\xEF\xBB\xBF", CharsetCode::kDetect, "",
       CharsetCode::kUtf8},
      {"only a utf-16le mark is empty utf-16le", "\xFF\xFE", CharsetCode::kDetect, "",
       CharsetCode::kUtf16Le},
      {"cut-off utf-16 stays utf-16", "\xFF\xFE" + kUtf16LeChinese + "\x41", CharsetCode::kDetect,
       "中文\uFFFD", CharsetCode::kUtf16Le},
      {"unpaired surrogate in utf-16", "\xFE\xFF\xD8\x00\x00\x41"s, CharsetCode::kDetect,
       "\uFFFD"
       "A",
       CharsetCode::kUtf16Be},
  };
  for (const DecodeCase& c : cases) {
    const DecodedText decoded = DecodeBytes(c.bytes, c.code);
    EXPECT_EQ(decoded.text, c.text) << c.name;
    EXPECT_EQ(decoded.used, c.used) << c.name;
    // readable is true for every in-memory decode; only DecodeText sets it false, when a file
    // cannot be read.
    EXPECT_TRUE(decoded.readable) << c.name;
  }
}

TEST(DecodeText, ReadsFilesAndReportsUnreadableOnes) {
  // One folder per process: several builds may run this test at the same time.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("brenvo_encoding_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "gbk.txt";
  {
    // Binary mode writes the bytes exactly, and the inner block closes the stream before
    // DecodeText opens the file.
    std::ofstream out(file, std::ios::binary);
    out << kGbkChinese;
  }
  const DecodedText read = DecodeText(file, CharsetCode::kDetect);
  EXPECT_EQ(read.text, "中文测试");
  EXPECT_EQ(read.used, CharsetCode::kAnsi);
  EXPECT_TRUE(read.readable);

  // A missing file gives empty text and readable false, and used echoes the code that was asked
  // for.
  const DecodedText missing = DecodeText(dir / "missing.txt", CharsetCode::kUtf16Be);
  EXPECT_EQ(missing.text, "");
  EXPECT_EQ(missing.used, CharsetCode::kUtf16Be);
  EXPECT_FALSE(missing.readable);
  // Cleanup runs only if no ASSERT ended the test early; EXPECT failures still reach it.
  std::filesystem::remove_all(dir);
}

// The answers used here: 0 for no known declaration, 1 for UTF-8, 2 for Big5, 3 for Big5-HKSCS.
TEST(SniffMetaCharset, FindsTheFirstDeclaringMetaOfTheHead) {
  struct Case {
    const char* name;
    std::string_view page;
    int answer;
  };
  // The search stays inside a <head>…</head> pair when there is one and otherwise covers the whole
  // page. A <head> that carries attributes does not open a pair. A meta element ends at its '>' or
  // at the end of the text. Letter case is ignored. Only a quoted value can reach HKSCS. Charsets
  // other than these three count as nothing.
  const Case cases[] = {
      {"empty", "", 0},
      {"no head, meta anywhere", "<meta charset=\"utf-8\">", 1},
      {"letter case ignored", "<HEAD><META CONTENT=\"text/html; CHARSET=UTF-8\"></HEAD>", 1},
      {"single quotes", "<head><meta charset='big5'></head>", 2},
      {"unquoted hkscs is big5", "<head><meta charset=Big5-HKSCS></head>", 2},
      {"double-quoted hkscs", "<head><meta charset=\"Big5-HKSCS\"></head>", 3},
      {"single-quoted hkscs", "<head><meta charset='big5-hkscs'></head>", 3},
      {"outside the head ignored", "<head><title>t</title></head><body><meta charset=utf-8></body>",
       0},
      {"first declaring element wins", "<meta name=a><meta charset=big5><meta charset=utf-8>", 2},
      {"after the closing bracket is not the element", "<meta name=\"x\">charset=utf-8", 0},
      {"other charsets are nothing", "<head><meta charset=gb2312></head>", 0},
      {"head with attributes is no head pair", "<head lang=zh></head><meta charset=utf-8>", 1},
      {"unclosed meta runs to the end", "<head><meta charset=big5</head>", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffMetaCharset(c.page), c.answer) << c.name;
}

// Any invalid, cut-off or unmappable input, or an unknown name, gives nullopt instead of partial
// output. Names are matched without regard to case, and JIS and KSC are accepted as the Japanese
// and Korean system code pages.
TEST(ConvertCharset, ConvertsAllOrNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string_view from;
    std::string_view to;
    // nullopt here means the conversion must fail.
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"utf-8 to gbk", "中文测试", "UTF-8", "GBK", kGbkChinese},
      {"gb18030 to utf-8", kGbkChinese, "GB18030", "UTF-8", "中文测试"},
      {"utf-8 to utf-16be has no mark", "中文", "UTF-8", "UTF-16BE", kUtf16BeChinese},
      {"big5 to utf-8", kBig5Chinese, "BIG5", "UTF-8", "中文"},
      {"names ignore case", "中", "utf-8", "gb2312", "\xD6\xD0"},
      {"empty input", "", "UTF-8", "GBK", ""},
      {"invalid input", kGbkChinese, "UTF-8", "GBK", std::nullopt},
      {"cut-off input", "\xE4\xB8", "UTF-8", "GBK", std::nullopt},
      {"character the target lacks", "國", "UTF-8", "GB2312", std::nullopt},
      {"unknown charset", "a", "UTF-8", "NO-SUCH-CHARSET", std::nullopt},
      {"JIS is the Japanese system code page", "日本", "UTF-8", "JIS", "\x93\xFA\x96\x7B"},
      {"KSC is the Korean system code page", "한", "UTF-8", "KSC", "\xC7\xD1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertCharset(c.bytes, c.from, c.to), c.result) << c.name;
}

// Each "a中" is 4 UTF-8 bytes and 2 UTF-16 code units, which is also 4 bytes. So 100000 repeats
// give exactly 400000 bytes both ways, and the conversion back must restore the input.
TEST(ConvertCharset, GrowsTheOutputForLargeInputs) {
  std::string big;
  for (int i = 0; i < 100000; ++i) big += "a中";
  const auto utf16 = ConvertCharset(big, "UTF-8", "UTF-16LE");
  ASSERT_TRUE(utf16.has_value());
  EXPECT_EQ(utf16->size(), 400000u);
  EXPECT_EQ(ConvertCharset(*utf16, "UTF-16LE", "UTF-8"), big);
}

// Each pair must hold in both directions, with ANSI meaning the system code page.
TEST(AnsiBytes, SystemCodePageBothWays) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"中文测试", kGbkChinese},
      {"€", "\xA2\xE3"},
      {"\U00020000", "\x95\x32\x82\x36"},  // beyond GBK: a four-byte sequence, nothing lost
      {"\u00E9", "\xA8\xA6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToAnsiBytes(c.text), c.bytes) << c.text;
    EXPECT_EQ(FromAnsiBytes(c.bytes), c.text) << c.text;
  }
  // Both a 0xFF byte and a lead byte with no trail become U+FFFD on reading.
  EXPECT_EQ(FromAnsiBytes("a\xFF"
                          "b\x81"),
            "a\uFFFDb\uFFFD");
  EXPECT_EQ(ToAnsiBytes("a\xFF"), "a\x84\x31\xA4\x37");  // invalid UTF-8 written as U+FFFD
}

// These helpers never fail. Unpaired surrogates and invalid bytes become U+FFFD, and Utf8ToAnsi
// stops at an embedded zero; the s suffix keeps that zero inside the string.
TEST(CodePageConversions, LenientBetweenUtf8AndUtf16) {
  EXPECT_EQ(Utf8ToUtf16("a中\U0001F600"), u"a中\U0001F600");
  EXPECT_EQ(GbkToUtf16("x\xFFy"), u"x\uFFFDy");
  EXPECT_EQ(Utf16ToUtf8(u"a中\U0001F600"), "a中\U0001F600");
  EXPECT_EQ(Utf16ToGbk(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\uFFFDb");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\uFFFD");
  EXPECT_EQ(AnsiToUtf8("中\xC0"), "中\uFFFD");
  EXPECT_EQ(Utf8ToAnsi("中\0文"s), "中");
  EXPECT_EQ(Utf8ToUtf16(""), u"");
}

// UTF-8 gets its mark even for empty text, and UTF-16 gets FF FE or FE FF. ANSI and Big5 are
// written without a mark. A character beyond the BMP becomes a surrogate pair.
TEST(EncodeText, WritesMarkAndBytesOfTheTarget) {
  struct Case {
    std::string text;
    CharsetCode target;
    std::string bytes;
  };
  const Case cases[] = {
      {"", CharsetCode::kUtf8, "\xEF\xBB\xBF"},
      {"中", CharsetCode::kUtf8, "\xEF\xBB\xBF中"},
      {"ab", CharsetCode::kUtf16Le,
       "\xFF\xFE"
       "a\0b\0"s},
      {"中", CharsetCode::kUtf16Be, "\xFE\xFF\x4E\x2D"},
      {"\U00020000", CharsetCode::kUtf16Le, "\xFF\xFE\x40\xD8\x00\xDC"s},
      {"中", CharsetCode::kAnsi, "\xD6\xD0"},
      {"", CharsetCode::kAnsi, ""},
      {"中文", CharsetCode::kBig5, kBig5Chinese},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeText(c.text, c.target), c.bytes) << c.text;
}

TEST(EncodeText, DecodingWhatWasWrittenGivesTextAndEncodingBack) {
  // The text mixes CRLF, ASCII, a character outside the BMP (a surrogate pair in UTF-16 and a
  // four-byte sequence in ANSI) and €. Each of the four targets must detect back to both the same
  // text and the same encoding.
  const std::string text = "标题\r\n正文 with ASCII, 𠀀 and €";
  for (CharsetCode target :
       {CharsetCode::kUtf8, CharsetCode::kUtf16Le, CharsetCode::kUtf16Be, CharsetCode::kAnsi}) {
    const DecodedText decoded = DecodeBytes(EncodeText(text, target), CharsetCode::kDetect);
    EXPECT_EQ(decoded.text, text) << static_cast<int>(target);
    EXPECT_EQ(decoded.used, target) << static_cast<int>(target);
  }
}

}  // namespace
}  // namespace brenvo
