/*
 * Tests ConvertFileBytes, the per-file step of a batch run. It takes raw bytes and
 * ConversionOptions (input choice, output choice, optional script mode, ANSI region). It then
 * detects or applies the input encoding, converts script when asked, and returns a ConvertedFile.
 * That result holds the new bytes, the encodings read and written, and a FileProblem that leaves
 * the bytes empty when set. DetectFileEncoding's use of a charset in the HTML head and
 * ConvertByTable's optional source and target encodings are covered too. Bytes are compared as hex
 * text so that a failure shows where they differ.
 */
#include "encoding_converter/file_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text_file_cases.h"

namespace brenvo {
namespace {

// "ab中文" in every form a file can hold it.
const std::string kAnsi = "ab\xD6\xD0\xCE\xC4";
const std::string kUtf8 = "ab\xE4\xB8\xAD\xE6\x96\x87";
const std::string kUtf8Bom = "\xEF\xBB\xBF" + kUtf8;
// The explicit length is needed because the literal holds zero bytes, which would otherwise end
// it.
const std::string kUtf16Le = std::string("a\0b\0\x2D\x4E\x87\x65", 8);
const std::string kUtf16LeBom = "\xFF\xFE" + kUtf16Le;
const std::string kUtf16Be = std::string("\0a\0b\x4E\x2D\x65\x87", 8);
const std::string kUtf16BeBom = "\xFE\xFF" + kUtf16Be;

// Two uppercase hex digits and a space per byte, so "ab" becomes "61 62 ".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    // c is unsigned char, so the shift gives 0–15 without sign extension.
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// region 1 is the default; the cases pass 3 for a Big5 region, 5 for Japanese and 6 for Korean.
ConversionOptions Options(InputChoice input, OutputChoice output,
                          std::optional<ScriptMode> script = std::nullopt, int region = 1) {
  ConversionOptions options;
  options.input = input;
  options.output = output;
  options.script = script;
  options.ansi_region = region;
  return options;
}

struct InputCase {
  const char* name;
  std::string bytes;
  InputChoice choice;
  // read_as is the encoding ConvertFileBytes must report having read.
  FileEncoding read_as;
};

// Every input form, detected and given, to every output encoding: a chosen encoding is
// written with its mark, "保留原来" gives the file back byte for byte.
TEST(ConvertFileBytesTest, EveryInputToEveryOutput) {
  // Unmarked UTF-8 is found from its validity, while unmarked UTF-16LE appears only as given, not
  // detected.
  const std::vector<InputCase> inputs = {
      {"ANSI detected", kAnsi, InputChoice::kDetect, FileEncoding::kAnsi},
      {"ANSI given", kAnsi, InputChoice::kAnsi, FileEncoding::kAnsi},
      {"UTF-8 with mark detected", kUtf8Bom, InputChoice::kDetect, FileEncoding::kUtf8},
      {"UTF-8 with mark given", kUtf8Bom, InputChoice::kUtf8, FileEncoding::kUtf8},
      {"UTF-8 without mark detected", kUtf8, InputChoice::kDetect, FileEncoding::kUtf8},
      {"UTF-8 without mark given", kUtf8, InputChoice::kUtf8, FileEncoding::kUtf8},
      {"UTF-16LE detected", kUtf16LeBom, InputChoice::kDetect, FileEncoding::kUtf16Le},
      {"UTF-16LE given", kUtf16LeBom, InputChoice::kUtf16Le, FileEncoding::kUtf16Le},
      {"UTF-16LE without mark given", kUtf16Le, InputChoice::kUtf16Le, FileEncoding::kUtf16Le},
      {"UTF-16BE detected", kUtf16BeBom, InputChoice::kDetect, FileEncoding::kUtf16Be},
      {"UTF-16BE given", kUtf16BeBom, InputChoice::kUtf16Be, FileEncoding::kUtf16Be},
  };
  // Every chosen output except ANSI is written with its mark.
  const std::vector<std::pair<OutputChoice, std::string>> outputs = {
      {OutputChoice::kAnsi, kAnsi},
      {OutputChoice::kUtf8, kUtf8Bom},
      {OutputChoice::kUtf16Le, kUtf16LeBom},
      {OutputChoice::kUtf16Be, kUtf16BeBom},
  };
  for (const InputCase& input : inputs) {
    for (const auto& [output, expected] : outputs) {
      SCOPED_TRACE(std::string(input.name) + " to output " +
                   std::to_string(static_cast<int>(output)));
      const ConvertedFile result = ConvertFileBytes(input.bytes, Options(input.choice, output));
      ASSERT_EQ(result.problem, FileProblem::kNone);
      EXPECT_EQ(result.read_as, input.read_as);
      EXPECT_EQ(Hex(result.bytes), Hex(expected));
    }
    // kKeep must give the input back byte for byte, keeping a mark or its absence, and written_as
    // must equal read_as.
    SCOPED_TRACE(std::string(input.name) + " kept");
    const ConvertedFile kept =
        ConvertFileBytes(input.bytes, Options(input.choice, OutputChoice::kKeep));
    ASSERT_EQ(kept.problem, FileProblem::kNone);
    EXPECT_EQ(kept.written_as, input.read_as);
    EXPECT_EQ(Hex(kept.bytes), Hex(input.bytes));
  }
}

TEST(ConvertFileBytesTest, SmallCasesThatMatter) {
  struct Case {
    const char* name;
    std::string bytes;
    ConversionOptions options;
    std::string expected;
  };
  // Rules the cases pin down. The UTF-16 form of "ab" is the mark plus two code units. Kept ASCII
  // gains no mark. A GB18030 U+FFFD is a real character and not damage. A character beyond GBK
  // keeps its four-byte form. A given ANSI input is honoured even on bytes that are valid UTF-8.
  // Regions 3, 5 and 6 switch ANSI to Big5, Shift_JIS and the Korean code page.
  const std::vector<Case> cases = {
      {"ANSI ab to Unicode is six bytes", "ab",
       Options(InputChoice::kDetect, OutputChoice::kUtf16Le),
       std::string("\xFF\xFE"
                   "a\0b\0",
                   6)},
      {"plain ASCII kept stays without a mark", "plain text\r\n",
       Options(InputChoice::kDetect, OutputChoice::kKeep), "plain text\r\n"},
      {"a real U+FFFD in a GB18030 file is a character, not damage", "x\x84\x31\xA4\x37",
       Options(InputChoice::kDetect, OutputChoice::kUtf8), "\xEF\xBB\xBFx\xEF\xBF\xBD"},
      {"characters beyond GBK survive the mainland code page", "\xF0\x9F\x98\x80",
       Options(InputChoice::kUtf8, OutputChoice::kAnsi), "\x94\x39\xFC\x36"},
      {"ANSI given is honoured on bytes that are also UTF-8", kUtf8,
       Options(InputChoice::kAnsi, OutputChoice::kUtf8),
       "\xEF\xBB\xBF"
       "ab\xE6\xB6\x93\xEE\x85\x9F\xE6\x9E\x83"},
      {"a Big5 region reads and writes ANSI as Big5", "ab\xA4\xA4\xA4\xE5",
       Options(InputChoice::kAnsi, OutputChoice::kUtf8, std::nullopt, 3), kUtf8Bom},
      {"a Big5 region writes ANSI as Big5", kUtf8Bom,
       Options(InputChoice::kDetect, OutputChoice::kAnsi, std::nullopt, 3), "ab\xA4\xA4\xA4\xE5"},
      {"the Japanese region reads Shift_JIS", "\x93\xFA\x96\x7B",
       Options(InputChoice::kAnsi, OutputChoice::kUtf8, std::nullopt, 5),
       "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC"},
      {"the Korean region writes its code page", "\xED\x95\x9C\xEA\xB5\xAD",
       Options(InputChoice::kUtf8, OutputChoice::kAnsi, std::nullopt, 6), "\xC7\xD1\xB1\xB9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertedFile result = ConvertFileBytes(c.bytes, c.options);
    ASSERT_EQ(result.problem, FileProblem::kNone);
    EXPECT_EQ(Hex(result.bytes), Hex(c.expected));
  }
}

TEST(ConvertFileBytesTest, DetectsUtf8FromTheHeadSectionOnly) {
  const std::string declared = "<html><HEAD><meta charset=\"UTF-8\"></head><body>x</body></html>";
  EXPECT_EQ(DetectFileEncoding(declared), FileEncoding::kUtf8);
  EXPECT_EQ(DetectFileEncoding("<head><meta content=\"text/html; charset=utf-8\"></head>"),
            FileEncoding::kUtf8);
  // The charset text sits outside the head, so it declares nothing and the file is ANSI.
  EXPECT_EQ(DetectFileEncoding("<head></head><body>charset=utf-8</body>"), FileEncoding::kAnsi);
  // With no head section at all, the text is not a declaration either.
  EXPECT_EQ(DetectFileEncoding("<p>charset=utf-8</p>"), FileEncoding::kAnsi);
  // Kept, a declared page is written back as it was, without a mark added.
  const ConvertedFile kept =
      ConvertFileBytes(declared, Options(InputChoice::kDetect, OutputChoice::kKeep));
  EXPECT_EQ(kept.read_as, FileEncoding::kUtf8);
  // The kept page is written back without a mark.
  EXPECT_EQ(kept.bytes, declared);
}

// "自动识别" finds what every tool's reader finds: the files other programs leave are converted
// from their own encoding ("保留原来" gives them back byte for byte) or left as they were.
TEST(ConvertFileBytesTest, DetectsLikeEveryToolsReader) {
  // TextFileCases lists files other tools leave; c.text is false for those that are not text.
  for (const testing_support::TextFileCase& c : testing_support::TextFileCases()) {
    SCOPED_TRACE(c.name);
    const ConvertedFile kept =
        ConvertFileBytes(c.bytes, Options(InputChoice::kDetect, OutputChoice::kKeep));
    const ConvertedFile utf8 =
        ConvertFileBytes(c.bytes, Options(InputChoice::kDetect, OutputChoice::kUtf8));
    if (!c.text) {
      // Either problem is allowed, but the output choice must not change which one, and nothing is
      // produced.
      EXPECT_TRUE(kept.problem == FileProblem::kBinary ||
                  kept.problem == FileProblem::kUndecodable);
      EXPECT_EQ(utf8.problem, kept.problem);
      EXPECT_TRUE(kept.bytes.empty());
    } else if (c.content.empty()) {
      EXPECT_EQ(kept.problem, FileProblem::kEmpty);
    } else {
      ASSERT_EQ(kept.problem, FileProblem::kNone);
      EXPECT_EQ(kept.bytes, c.bytes);
      ASSERT_EQ(utf8.problem, FileProblem::kNone);
      // c.content is the file's text in UTF-8, so the UTF-8 output is the mark followed by it.
      EXPECT_EQ(utf8.bytes, "\xEF\xBB\xBF" + c.content);
    }
  }
  // One stray byte makes a UTF-8 file damaged UTF-8, which the converter names.
  EXPECT_EQ(ConvertFileBytes("界面文字\x80更多", Options(InputChoice::kDetect, OutputChoice::kAnsi))
                .read_as,
            FileEncoding::kUtf8);
}

// What is not text, or not text in the encoding it is read in, is never written.
TEST(ConvertFileBytesTest, LeavesWhatItCannotConvertWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    ConversionOptions options;
    FileProblem problem;
  };
  // The explicit length keeps the zero byte inside the string.
  const std::string gbk_with_zero = std::string("ab\0\xD6\xD0", 5);
  // Empty files or files with only a mark give kEmpty. A zero byte, or a zero code unit in UTF-16,
  // gives kBinary. Bytes that do not decode in the encoding read give kUndecodable, including a
  // head declaring UTF-8 over GBK bytes. Characters the target lacks give kUnencodable.
  const std::vector<Case> cases = {
      {"empty file", "", Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kEmpty},
      {"nothing but a mark", "\xEF\xBB\xBF", Options(InputChoice::kDetect, OutputChoice::kAnsi),
       FileProblem::kEmpty},
      {"zero byte in a detected file", gbk_with_zero,
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kBinary},
      {"zero byte in a file given as UTF-8", std::string("a\0b", 3),
       Options(InputChoice::kUtf8, OutputChoice::kAnsi), FileProblem::kBinary},
      {"zero character in UTF-16",
       std::string("\xFF\xFE"
                   "a\0\0\0",
                   6),
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kBinary},
      {"GBK given as UTF-8", kAnsi, Options(InputChoice::kUtf8, OutputChoice::kAnsi),
       FileProblem::kUndecodable},
      {"a byte no GB18030 sequence starts with", "ab\xFF",
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kUndecodable},
      {"a lead byte cut off at the end", "ab\xD6",
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kUndecodable},
      {"head declares UTF-8 but the bytes are GBK", "<head>charset=utf-8</head>" + kAnsi,
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kUndecodable},
      {"odd UTF-16 byte count",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kUndecodable},
      {"unpaired surrogate",
       std::string("\xFF\xFE\x00\xD8"
                   "a\0",
                   6),
       Options(InputChoice::kDetect, OutputChoice::kUtf8), FileProblem::kUndecodable},
      {"simplified characters into a Big5 region", "\xE7\xAE\x80",
       Options(InputChoice::kUtf8, OutputChoice::kAnsi, std::nullopt, 3),
       FileProblem::kUnencodable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertedFile result = ConvertFileBytes(c.bytes, c.options);
    EXPECT_EQ(result.problem, c.problem);
    // Every problem leaves bytes empty, so there is nothing partial to write.
    EXPECT_TRUE(result.bytes.empty());
  }
}

// The six script modes, with the Big5 side applied where the file is read or written as
// ANSI and left out where it is a Unicode encoding.
TEST(ConvertFileBytesTest, ScriptModes) {
  const std::string gbk_simplified = "\xBA\xBA\xD7\xD6";   // 汉字
  const std::string gbk_traditional = "\x9D\x68\xD7\xD6";  // 漢字
  const std::string big5 = "\xBA\x7E\xA6\x72";             // 漢字
  struct Case {
    ScriptMode mode;
    std::string input;
    OutputChoice output;
    std::string expected;
  };
  // The Big5 side of a mode applies only where the file is read or written as ANSI. With UTF-8
  // output, simplified-to-Big5 just gives traditional UTF-8, and Big5-to-simplified on marked
  // UTF-8 input just simplifies and keeps the mark.
  const std::vector<Case> cases = {
      {ScriptMode::kSimplifiedToTraditional, gbk_simplified, OutputChoice::kKeep, gbk_traditional},
      {ScriptMode::kTraditionalToSimplified, gbk_traditional, OutputChoice::kKeep, gbk_simplified},
      {ScriptMode::kSimplifiedToBig5, gbk_simplified, OutputChoice::kKeep, big5},
      {ScriptMode::kTraditionalToBig5, gbk_traditional, OutputChoice::kAnsi, big5},
      {ScriptMode::kBig5ToSimplified, big5, OutputChoice::kKeep, gbk_simplified},
      {ScriptMode::kBig5ToTraditional, big5, OutputChoice::kKeep, gbk_traditional},
      {ScriptMode::kSimplifiedToBig5, gbk_simplified, OutputChoice::kUtf8,
       "\xEF\xBB\xBF\xE6\xBC\xA2\xE5\xAD\x97"},
      {ScriptMode::kBig5ToSimplified, big5, OutputChoice::kUtf8,
       "\xEF\xBB\xBF\xE6\xB1\x89\xE5\xAD\x97"},
      {ScriptMode::kBig5ToSimplified, "\xEF\xBB\xBF\xE6\xBC\xA2\xE5\xAD\x97", OutputChoice::kKeep,
       "\xEF\xBB\xBF\xE6\xB1\x89\xE5\xAD\x97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " to " +
                 std::to_string(static_cast<int>(c.output)));
    const ConvertedFile result =
        ConvertFileBytes(c.input, Options(InputChoice::kDetect, c.output, c.mode));
    ASSERT_EQ(result.problem, FileProblem::kNone);
    EXPECT_EQ(Hex(result.bytes), Hex(c.expected));
  }
  // Big5 cannot hold what it lacks: the file is reported, not filled with question marks.
  const ConvertedFile lacking = ConvertFileBytes(
      "\xF0\x9F\x98\x80",
      Options(InputChoice::kUtf8, OutputChoice::kAnsi, ScriptMode::kTraditionalToBig5));
  EXPECT_EQ(lacking.problem, FileProblem::kUnencodable);
}

// The main program's converter: (source, target) among ANSI, UTF-8 and Unicode.
TEST(ConvertByTableTest, EveryPair) {
  const std::optional<FileEncoding> ansi = FileEncoding::kAnsi;
  const std::optional<FileEncoding> utf8 = FileEncoding::kUtf8;
  // In the table converter, Unicode means UTF-16LE.
  const std::optional<FileEncoding> unicode = FileEncoding::kUtf16Le;
  struct Case {
    std::string input;
    std::optional<FileEncoding> source;
    std::optional<FileEncoding> target;
    std::string expected;
  };
  // When source and target match, ANSI stays the same while UTF-8 and Unicode lose their mark. A
  // nullopt source gives the input back unchanged. Unmarked UTF-8 is accepted as a UTF-8 source.
  const std::vector<Case> cases = {
      {kAnsi, ansi, ansi, kAnsi},
      {kAnsi, ansi, utf8, kUtf8Bom},
      {kAnsi, ansi, unicode, kUtf16LeBom},
      {kUtf8Bom, utf8, ansi, kAnsi},
      {kUtf8, utf8, ansi, kAnsi},
      {kUtf8Bom, utf8, utf8, kUtf8},
      {kUtf8Bom, utf8, unicode, kUtf16LeBom},
      {kUtf16LeBom, unicode, ansi, kAnsi},
      {kUtf16LeBom, unicode, utf8, kUtf8Bom},
      {kUtf16LeBom, unicode, unicode, kUtf16Le},
      {kUtf8Bom, std::nullopt, ansi, kUtf8Bom},
  };
  for (const Case& c : cases) {
    // The trace shows the input in hex and the target as a number, with 0 for no target.
    SCOPED_TRACE(Hex(c.input) + "to " + std::to_string(c.target ? static_cast<int>(*c.target) : 0));
    const ConvertedFile result = ConvertByTable(c.input, c.source, c.target);
    ASSERT_EQ(result.problem, FileProblem::kNone);
    EXPECT_EQ(Hex(result.bytes), Hex(c.expected));
  }
  // GBK bytes given as the UTF-8 source cannot be decoded, whatever the target is.
  EXPECT_EQ(ConvertByTable(kAnsi, utf8, unicode).problem, FileProblem::kUndecodable);
  // A zero byte after valid UTF-8 makes the file binary even when source and target are the same.
  EXPECT_EQ(ConvertByTable(kUtf8Bom + std::string(1, '\0'), utf8, utf8).problem,
            FileProblem::kBinary);
}

}  // namespace
}  // namespace brenvo
