#include "text_tools/list_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "support/temp_dir_test.h"
#include "support/temp_folder.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

TEST(MergeListsTest, Cases) {
  EXPECT_EQ(MergeLists("*-*", {"a\r\nb\r\nc", "x\r\ny"}), "a-x\r\nb-y\r\nc-*");
  // A line of group 1 holding "*" takes group 2's line there.
  EXPECT_EQ(MergeLists("*-*", {"p*q", "x"}), "pxq-*");
  // Lines past the result's end are ignored.
  EXPECT_EQ(MergeLists("<a href=\"*\">*</a>", {"u1", "t1\r\nt2"}), "<a href=\"u1\">t1</a>");
  EXPECT_EQ(MergeLists("*", {}), "");
  const std::vector<std::string> groups = {"a\r\nb", "", "c"};
  EXPECT_EQ(SplitGroups(JoinGroups(groups)), groups);
  EXPECT_TRUE(SplitGroups("").empty());
}

TEST(FilterBlocksTest, Cases) {
  struct Case {
    const char* name;
    FilterOptions options;
    const char* text;
    const char* kept;
    const char* rest;
  };
  const Case cases[] = {
      {"given separator", {"a", ";", false, "\r\n", false}, "a;b;ab", "a\r\nab", "b"},
      {"inverse", {"a", ";", false, "\r\n", true}, "a;b;ab", "b", "a\r\nab"},
      {"lines, case ignored", {"Word", "\r\n", false, "|", false}, "a word\r\nno\r\nWORDS", "a word|WORDS", "no"},
      {"any of the characters and CR LF", {"红", "，。", true, "/", false}, "红花，绿叶。红叶\r\n白红", "红花/红叶/白红", "绿叶"},
      {"default separator set", {"x", "", true, ",", false}, "ax！b?cx:d", "ax,cx", "b,d"},
      {"chinese word", {"中国", "\r\n", false, "\r\n", false}, "我爱中国\r\n美国\r\n中国人", "我爱中国\r\n中国人", "美国"},
  };
  for (const Case& c : cases) {
    const FilterResult result = FilterBlocks(c.text, c.options, true);
    EXPECT_EQ(result.kept, c.kept) << c.name;
    EXPECT_EQ(result.rest, c.rest) << c.name;
    // Without the rest the kept blocks are found another way: the same blocks.
    EXPECT_EQ(FilterBlocks(c.text, c.options, false).kept, c.kept) << c.name;
  }
  // Matches at the very start and end, two in one block, blocks without a match between.
  const FilterOptions lines{"ab", "\r\n", false, "|", false};
  FilterOptions crlf = lines;
  crlf.separator = "\r\n";
  EXPECT_EQ(FilterBlocks("ab\r\nx\r\nabab\r\n\r\ny\r\nzAB", crlf, false).kept, "ab|abab|zAB");
  EXPECT_EQ(FilterBlocks("ab\r\nx\r\nabab\r\n\r\ny\r\nzAB", crlf, true).kept, "ab|abab|zAB");
  crlf.separator = ";";
  EXPECT_EQ(FilterBlocks(";ab;;cab;", crlf, false).kept, "ab|cab");
}

TEST(CountTest, Cases) {
  struct Case {
    const char* items;
    const char* text;
    bool ignore_case;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"aa", "aaaa", false, 2},      {"a||b", "abab", false, 4},   {"A", "aAa", true, 3},
      {"A", "aAa", false, 1},        {"||||a", "aa", false, 2},    {"", "abc", false, 0},
      {"中国", "中国人中国", false, 2}, {"a||a", "aa", false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountOccurrences(c.text, CountItems(c.items), c.ignore_case), c.expected) << c.items;
  }
}

TEST(ExtractTest, Cases) {
  EXPECT_EQ(ExtractBetween("x<b>y</b>z", "<b>", "</b>"), "y");
  EXPECT_EQ(ExtractBetween("x<B>y</B>z", "<b>", "</b>"), "y");
  EXPECT_EQ(ExtractBetween("whole", "", ""), "whole");
  EXPECT_EQ(ExtractBetween("<a href=\"u\">", "href=''", "''"), "u");
  // Found nothing with the quotes: once more without them.
  EXPECT_EQ(ExtractBetween("<a href=u>", "href=\"", "\">"), "u");
  EXPECT_EQ(ExtractBetween("abc", "x", "y"), "");
}

class ListFilesTest : public TempDirTest {
 protected:
  std::filesystem::path Write(std::string_view name, std::string_view bytes) {
    const auto path = File(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
};

// 红花\r\n绿叶\r\n红叶 in three encodings.
const std::string kGbk = "\xBA\xEC\xBB\xA8\r\n\xC2\xCC\xD2\xB6\r\n\xBA\xEC\xD2\xB6";
const std::string kUtf8 = "红花\r\n绿叶\r\n红叶";
const std::string kUtf16(
    "\xFF\xFE\xA2\x7E\xB1\x82\x0D\x00\x0A\x00\xFF\x7E\xF6\x53\x0D\x00\x0A\x00\xA2\x7E\xF6\x53", 22);

TEST_F(ListFilesTest, FilterWritesResultsAndTheRestBackInTheFilesOwnEncoding) {
  const auto gbk = Write("gbk.txt", kGbk);
  const auto utf8 = Write("utf8.txt", kUtf8);
  const auto utf16 = Write("utf16.txt", kUtf16);
  const auto none = Write("none.txt", "nothing");
  const auto binary = Write("binary.txt", std::string("\xBA\xEC\0", 3));
  const auto missing = File("missing.txt");
  FilterFilesOptions options;
  options.filter.word = "红";
  TempFolder elsewhere;
  options.output_folder = elsewhere.path() / "out/sub";
  options.write_back = true;
  options.encoding = TextFileEncoding::kAnsi;  // the marked UTF-16 file is read by its mark
  StopFlag stop;
  const auto report = FilterFiles({gbk, utf8, utf16, none, binary, missing}, options, stop);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->done, 4u);
  EXPECT_EQ(report->UnreadablePaths(), (std::vector<std::filesystem::path>{binary, missing}));
  // Results in the system code page.
  const std::string kept_gbk = "\xBA\xEC\xBB\xA8\r\n\xBA\xEC\xD2\xB6";
  EXPECT_EQ(ReadFileBytes(options.output_folder / PathFromUtf8("gbk.txt")), kept_gbk);
  EXPECT_EQ(ReadFileBytes(options.output_folder / PathFromUtf8("utf8.txt")), kept_gbk);
  EXPECT_EQ(ReadFileBytes(options.output_folder / PathFromUtf8("utf16.txt")), kept_gbk);
  EXPECT_EQ(ReadFileBytes(options.output_folder / PathFromUtf8("none.txt")), "");
  // The rest, each in its own encoding; a file nothing was taken from is left alone.
  EXPECT_EQ(ReadFileBytes(gbk), "\xC2\xCC\xD2\xB6");
  EXPECT_EQ(ReadFileBytes(utf8), "绿叶");
  EXPECT_EQ(ReadFileBytes(utf16), std::string("\xFF\xFE\xFF\x7E\xF6\x53", 6));
  EXPECT_EQ(ReadFileBytes(none), "nothing");
  EXPECT_EQ(ReadFileBytes(binary), std::string("\xBA\xEC\0", 3));

  // An output folder that cannot be made.
  std::ofstream(elsewhere.path() / "file") << "x";
  options.output_folder = elsewhere.path() / "file/out";
  EXPECT_FALSE(FilterFiles({gbk}, options, stop).ok());
}

// The write-back over every kind of file: text gets its rest in its own encoding (mark and
// line ends kept), every other file is untouched, gets no result and is listed.
TEST_F(ListFilesTest, FilterTableOfFilesRightByteForByteOrUntouchedAndListed) {
  const auto cases = testing_support::TextFileCases();
  const auto files = testing_support::WriteTextFileCases(dir_, cases);
  TempFolder elsewhere;
  FilterFilesOptions options;
  options.filter.word = "第一";
  options.filter.separator = "\n";
  options.filter.joiner = "\n";
  options.output_folder = elsewhere.path();
  options.write_back = true;
  StopFlag stop;
  const auto report = FilterFiles(files, options, stop);
  ASSERT_TRUE(report.ok());
  std::vector<std::filesystem::path> refused;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto output = ReadFileBytes(elsewhere.path() / c.name);
    if (!c.text) {
      EXPECT_EQ(ReadFileBytes(files[i]), c.bytes) << c.name;
      EXPECT_FALSE(output) << c.name;
      refused.push_back(files[i]);
      continue;
    }
    const FilterResult result = FilterBlocks(c.content, options.filter, true);
    EXPECT_EQ(output, EncodeGb18030(result.kept)) << c.name;
    EXPECT_EQ(ReadFileBytes(files[i]), result.kept_blocks > 0 ? c.encode(result.rest) : c.bytes)
        << c.name;
  }
  EXPECT_EQ(report->UnreadablePaths(), refused);
  // The rest is its blocks joined (the empty block after the last line end is none).
  EXPECT_EQ(ReadFileBytes(files[0]), testing_support::Utf16Bytes("第二行 abc\r", false));
}

// An output folder that is the source folder (or inside it) would have the kept blocks written
// over the source and then replaced by the rest: refused before anything is written.
TEST_F(ListFilesTest, FilterRefusesAnOutputFolderInsideTheSourceFolder) {
  const auto utf8 = Write("utf8.txt", kUtf8);
  FilterFilesOptions options;
  options.filter.word = "红";
  options.write_back = true;
  StopFlag stop;
  for (const std::filesystem::path& output : {dir_, dir_ / "sub", dir_ / "." / "sub/"}) {
    options.output_folder = output;
    const auto report = FilterFiles({utf8}, options, stop);
    ASSERT_FALSE(report.ok()) << output;
    EXPECT_NE(report.error().message.find("保存目录"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(utf8), kUtf8);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "sub"));
  }
  // A folder beside it whose name begins the same is another folder.
  options.output_folder = PathFromUtf8(PathToUtf8(dir_) + "-out");
  EXPECT_TRUE(FilterFiles({utf8}, options, stop).ok());
  std::filesystem::remove_all(options.output_folder);
}

TEST_F(ListFilesTest, CountOverFilesAddsUpAndListsUnreadable) {
  const auto gbk = Write("gbk.txt", kGbk);
  const auto utf8 = Write("utf8.txt", kUtf8);
  const auto unmarked16 = Write("u16.txt", kUtf16.substr(2));
  const auto missing = File("missing.txt");
  StopFlag stop;
  // UTF-16 chosen: the unmarked file is read as UTF-16; the others by mark or validity.
  const CountRun unicode = CountInFiles({unmarked16}, CountItems("红||叶"), false,
                                        TextFileEncoding::kUtf16Le, stop);
  EXPECT_EQ(unicode.total, 4u);
  const CountRun run = CountInFiles({gbk, utf8, missing}, CountItems("红||叶"), false,
                                    TextFileEncoding::kUtf8, stop);
  EXPECT_EQ(run.total, 8u);
  EXPECT_EQ(run.report.UnreadablePaths(), (std::vector<std::filesystem::path>{missing}));
  StopFlag stopped;
  stopped.Set();
  const CountRun none = CountInFiles({gbk}, CountItems("红"), false, TextFileEncoding::kAnsi, stopped);
  EXPECT_TRUE(none.report.stopped);
  EXPECT_EQ(none.total, 0u);
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

TEST(ForEachFileTest, EveryFileOnceNumbersRisingAndAStopEndsTheRun) {
  for (const int threads : {1, 4}) {
    std::vector<std::atomic<int>> seen(50);
    std::vector<std::size_t> numbers;
    StopFlag stop;
    EXPECT_TRUE(ForEachFile(
        seen.size(), threads, stop, [&](std::size_t n, std::size_t) { numbers.push_back(n); },
        [&](std::size_t i) { ++seen[i]; }));
    for (const auto& count : seen) EXPECT_EQ(count.load(), 1);
    ASSERT_EQ(numbers.size(), seen.size());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));

    std::atomic<int> done{0};
    EXPECT_FALSE(ForEachFile(
        1000, threads, stop,
        [&](std::size_t n, std::size_t) {
          if (n == 10) stop.Set();
        },
        [&](std::size_t) { ++done; }));
    EXPECT_LE(done.load(), 10 + threads);
  }
}

}  // namespace
}  // namespace brenvo
