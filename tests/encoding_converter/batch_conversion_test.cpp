/*
 * Tests the batch layer. ConvertFiles runs a list of files through the per-file converter, writing
 * either into a 转换结果 folder beside them or in place. It reports progress, honours a StopFlag, and
 * fills a BatchReport that BatchSummaryMessage turns into Chinese text. ConvertFilesByTable and
 * TableSummaryMessage do the same for conversion between two fixed encodings. FormatElapsed
 * formats a duration in milliseconds with the largest unit it reaches.
 */
#include "encoding_converter/batch_conversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace brenvo {
namespace {

using ::testing::HasSubstr;

const std::string kGbk = "\xBA\xBA\xD7\xD6\r\n";  // 汉字
const std::string kUtf8 = "\xE6\xB1\x89\xE5\xAD\x97\r\n";
// Every conversion to OutputChoice::kUtf8 here writes the mark, so this is the expected result for
// both GBK and unmarked UTF-8 input.
const std::string kUtf8Bom = "\xEF\xBB\xBF" + kUtf8;

// Only the output is set; the other options keep their ConversionOptions defaults.
ConversionOptions ToUtf8() {
  ConversionOptions options;
  options.output = OutputChoice::kUtf8;
  return options;
}

TEST(ConvertFilesTest, WritesIntoTheResultFolderAndReportsWhatItLeft) {
  TempFolder folder;
  // There is one file per outcome: GBK to convert, UTF-8 that gains a mark, a PNG header with zero
  // bytes, an invalid byte, an empty file, and a path that was never written.
  const std::vector<std::filesystem::path> files = {
      folder.Write("gbk.txt", kGbk),
      folder.Write("utf8.txt", kUtf8),
      folder.Write("picture.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)),
      folder.Write("broken.txt", "ab\xFF"),
      folder.Write("empty.txt", ""),
      folder.path() / "gone.txt",
  };
  StopFlag stop;
  std::vector<std::size_t> progress;
  // true sends the output into the result folder. The callback gets a one-based index and the
  // total once per file, skipped files included.
  const BatchReport report =
      ConvertFiles(files, ToUtf8(), true, stop, [&](std::size_t i, std::size_t n) {
        EXPECT_EQ(n, files.size());
        progress.push_back(i);
      });
  const std::filesystem::path results = folder.path() / PathFromUtf8("转换结果");
  EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(report.total, 6u);
  EXPECT_EQ(report.visited, 6u);
  EXPECT_EQ(report.written, 2u);
  EXPECT_EQ(folder.Read(results / "gbk.txt"), kUtf8Bom);
  EXPECT_EQ(folder.Read(results / "utf8.txt"), kUtf8Bom);
  // Only the two converted files are there: nothing of the others, no temporary files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(results),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_EQ(folder.Read(files[0]), kGbk);  // the originals are untouched
  EXPECT_EQ(folder.Read(files[3]), "ab\xFF");

  // skipped keeps the order of the input list, with one problem per file.
  ASSERT_EQ(report.skipped.size(), 4u);
  EXPECT_EQ(report.skipped[0].problem, FileProblem::kBinary);
  EXPECT_EQ(report.skipped[1].problem, FileProblem::kUndecodable);
  EXPECT_EQ(report.skipped[2].problem, FileProblem::kEmpty);
  EXPECT_EQ(report.skipped[3].problem, FileProblem::kUnreadable);

  const std::string message = BatchSummaryMessage(report);
  // The count leaves out the four files listed as not converted.
  EXPECT_THAT(message, HasSubstr("转换完成，总 6 个文件,已转换 2 个,总耗时 "));
  // The result folder is shown with a trailing '/'.
  EXPECT_THAT(message, HasSubstr("\n\n转换后的文件保存目录：" + PathToUtf8(results) + "/"));
  EXPECT_THAT(message, HasSubstr("其中 4 个文件未转换，原文件保持不变："));
  EXPECT_THAT(message, HasSubstr("\npicture.txt：不是文本文件（含有零字节）"));
  EXPECT_THAT(message, HasSubstr("\nbroken.txt：不是有效的 ANSI(GBK) 文本"));
}

TEST(ConvertFilesTest, InPlaceReplacesConvertedFilesOnly) {
  TempFolder folder;
  const auto gbk = folder.Write("a.txt", kGbk);
  const auto broken = folder.Write("b.txt", "\xEF\xBB\xBF\xFF\xFE");
  const auto already = folder.Write("c.txt", kUtf8Bom);
  // An unusual mode is set so the in-place write can be checked to keep the original permissions.
  std::filesystem::permissions(gbk, std::filesystem::perms(0640));
  const auto before = std::filesystem::last_write_time(already);
  StopFlag stop;
  const BatchReport report = ConvertFiles({gbk, broken, already}, ToUtf8(), false, stop);
  // In place, output_folder is the files' own folder with a trailing separator, because path / ""
  // appends an empty element.
  EXPECT_EQ(report.output_folder, folder.path() / "");
  // The count of 2 takes in c.txt as well, although its time stamp shows it was not rewritten.
  EXPECT_EQ(report.written, 2u);
  EXPECT_EQ(folder.Read(gbk), kUtf8Bom);
  EXPECT_EQ(std::filesystem::status(gbk).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(folder.Read(broken), "\xEF\xBB\xBF\xFF\xFE");
  EXPECT_EQ(std::filesystem::last_write_time(already), before);  // nothing to change
  EXPECT_FALSE(std::filesystem::exists(folder.path() / PathFromUtf8("转换结果")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            3);  // no temporary files left
}

TEST(ConvertFilesTest, StopEndsTheRunAfterTheCurrentFile) {
  TempFolder folder;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 10; ++i)
    files.push_back(folder.Write("f" + std::to_string(i) + ".txt", kGbk));
  StopFlag stop;
  const BatchReport report =
      ConvertFiles(files, ToUtf8(), false, stop, [&](std::size_t i, std::size_t) {
        // Setting the flag during file 3 still lets file 3 finish; the run ends before file 4.
        if (i == 3) stop.Set();  // clicked while the third file is converted
      });
  EXPECT_EQ(report.visited, 3u);
  EXPECT_EQ(report.written, 3u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(folder.Read(files[i]), i < 3 ? kUtf8Bom : kGbk) << i;
  EXPECT_THAT(BatchSummaryMessage(report),
              HasSubstr("总 10 个文件,已转换 3 个,已停止，未处理 7 个,"));
}

TEST(ConvertFilesTest, AResultFolderThatCannotBeMadeConvertsNothing) {
  TempFolder folder;
  const auto file = folder.Write("a.txt", kGbk);
  // A plain file takes the result folder's name. The folder cannot be made, so
  // output_folder_failed is set and no file is visited.
  folder.Write("转换结果", "a file where the folder should be");
  StopFlag stop;
  const BatchReport report = ConvertFiles({file}, ToUtf8(), true, stop);
  EXPECT_TRUE(report.output_folder_failed);
  EXPECT_EQ(report.visited, 0u);
  EXPECT_THAT(BatchSummaryMessage(report), HasSubstr("无法创建保存目录："));
  EXPECT_EQ(folder.Read(file), kGbk);
}

// The six script modes applied to files kept in their own encoding.
TEST(ConvertFilesTest, ScriptModesOnFiles) {
  const std::string gbk_simplified = "\xBA\xBA\xD7\xD6";   // 汉字
  const std::string gbk_traditional = "\x9D\x68\xD7\xD6";  // 漢字
  const std::string big5 = "\xBA\x7E\xA6\x72";             // 漢字
  struct Case {
    ScriptMode mode;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {ScriptMode::kSimplifiedToTraditional, gbk_simplified, gbk_traditional},
      {ScriptMode::kTraditionalToSimplified, gbk_traditional, gbk_simplified},
      {ScriptMode::kSimplifiedToBig5, gbk_simplified, big5},
      {ScriptMode::kTraditionalToBig5, gbk_traditional, big5},
      {ScriptMode::kBig5ToSimplified, big5, gbk_simplified},
      {ScriptMode::kBig5ToTraditional, big5, gbk_traditional},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const int mode = static_cast<int>(c.mode);
    const auto file = folder.Write("mode" + std::to_string(mode) + ".txt", c.input);
    ConversionOptions options;
    options.script = c.mode;
    StopFlag stop;
    // output stays at its default, and the expected bytes are in the input's own byte form, or
    // Big5 for the Big5 modes.
    const BatchReport report = ConvertFiles({file}, options, true, stop);
    EXPECT_EQ(report.written, 1u) << mode;
    EXPECT_EQ(folder.Read(report.output_folder / file.filename()), c.expected) << mode;
  }
}

TEST(ConvertFilesByTableTest, ConvertsInPlaceAndSaysSo) {
  TempFolder folder;
  const auto good = folder.Write("a.txt", kGbk);
  const auto binary = folder.Write("b.txt", std::string("a\0b", 3));
  StopFlag stop;
  const BatchReport report =
      ConvertFilesByTable({good, binary}, FileEncoding::kAnsi, FileEncoding::kUtf8, stop);
  EXPECT_EQ(folder.Read(good), kUtf8Bom);
  EXPECT_EQ(folder.Read(binary), std::string("a\0b", 3));
  // For a binary file the message adds a hint to choose the input encoding for Unicode files
  // without a mark.
  EXPECT_EQ(
      TableSummaryMessage(report),
      "批量转码完成！\n\n其中 1 个文件未转换，原文件保持不变：\nb.txt：不是文本文件（含有零字节）；"
      "如是没有 BOM 标记的 Unicode 文件，请选择输入编码");
}

TEST(FormatElapsedTest, LargestUnitReached) {
  // A unit is used once the value reaches it. 90000 ms is 1.5 minutes, 36 hours is 1.5 days, 45
  // days give 1.50 月 (a 30-day month), and 720 days give 2.00 年 (a 360-day year).
  const std::pair<double, const char*> cases[] = {
      {0, "0.00 毫秒"},
      {12.345, "12.35 毫秒"},
      {999, "999.00 毫秒"},
      {1000, "1.00 秒"},
      {1500, "1.50 秒"},
      {90'000, "1.50 分"},
      {2 * 3'600'000.0, "2.00 时"},
      {36 * 3'600'000.0, "1.50 天"},
      {45 * 86'400'000.0, "1.50 月"},
      {720 * 86'400'000.0, "2.00 年"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(FormatElapsed(ms), text) << ms;
}

}  // namespace
}  // namespace brenvo
