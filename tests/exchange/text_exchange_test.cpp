// Text files into libraries and back: new-mode and merge imports, names, reading, export
// with names that cannot be file names and names met twice, the batch over templates.

#include "exchange/text_exchange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "encoding/text_encoding.h"
#include "exchange/exchange_fixture.h"
#include "support/small_disk.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::ExchangeTest;
using TextExchangeTest = ExchangeTest;

TEST(NameFromFileNameTest, DropsFolderAndLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b.c.txt", "b.c"}, {".txt", ""}, {"无后缀", "无后缀"}, {"C:\\a\\b.c.txt", "b.c"}};
  for (const auto& [path, name] : cases) EXPECT_EQ(NameFromFileName(path), name) << path;
}

// Empty, dot-only, separator, reserved-character, control-character and 241-character names are
// refused with a message; leading dots, spaces and parentheses are accepted.
TEST(FileNameProblemTest, NamesThatCannotBeFileNames) {
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "问?", "x:y", "a*", "<b>", "p|q", "a\tb"}) {
    EXPECT_FALSE(FileNameProblem(bad).empty()) << bad;
  }
  for (const char* good : {"标题", "a.b", "..a", "名 (2)"}) EXPECT_EQ(FileNameProblem(good), "");
  EXPECT_FALSE(FileNameProblem(std::string(241, 'x')).empty());
}

// Imports a GBK file with tags on its first line, a UTF-8 file named only .txt, an empty file and
// a missing one into the element library, then imports a path into the template library.
TEST_F(TextExchangeTest, NewModeImportNamesReadsAndProcesses) {
  WriteFile(File("in/b.c.txt"), ToAnsiBytes("<p>标题</p>\r\n正文"));  // GBK on disk
  WriteFile(File("in/.txt"), "utf8 文字");
  WriteFile(File("in/空.txt"), "");
  TextImportOptions options;
  options.element_settings = "设置";
  ProcessingOptions processing;
  processing.strip_first_line_tags = true;
  TextProcessor processor;
  ASSERT_TRUE(processor.Prepare(processing, {}).ok());
  Random random;
  StopFlag stop;
  const std::vector<std::filesystem::path> files = {File("in/b.c.txt"), File("in/.txt"),
                                                    File("in/空.txt"), File("in/缺少.txt")};
  const ExchangeOutcome outcome =
      ImportTextFiles(elements_, "元素库1", files, options, &processor, random, stop);
  // Three: the empty file counts, the missing one does not.
  EXPECT_EQ(outcome.count, 3u);
  ASSERT_EQ(outcome.problems.size(), 1u);  // the missing file, listed rather than imported empty
  EXPECT_NE(outcome.problems[0].find("缺少.txt"), std::string::npos);
  ASSERT_EQ(outcome.added.size(), 3u);
  EXPECT_EQ(outcome.added[0].name, "b.c");
  const auto records = Records(elements_, "元素库1");
  ASSERT_EQ(records.size(), 3u);
  // The GBK bytes come back as UTF-8 text, with the tags of the first line stripped.
  EXPECT_EQ(records[0].record.content, "标题\r\n正文");
  EXPECT_EQ(records[0].record.kind, 0);
  EXPECT_EQ(records[0].record.settings, "设置");
  EXPECT_EQ(records[1].record.name, "");
  // The one-line text gains \r\n from first-line tag stripping.
  EXPECT_EQ(records[1].record.content, "utf8 文字\r\n");
  EXPECT_EQ(records[2].record.content, "\r\n");  // processing still runs on an empty text

  // Paths instead of texts, into a template library: no settings, no processing.
  options.kind = LibraryKind::kTemplate;
  options.import_paths = true;
  const ExchangeOutcome paths =
      ImportTextFiles(templates_, "模板库1", {File("in/b.c.txt")}, options, nullptr, random, stop);
  EXPECT_EQ(paths.count, 1u);
  // With import_paths the content is the file's path in UTF-8, not its text.
  EXPECT_EQ(Records(templates_, "模板库1")[0].record.content, PathToUtf8(File("in/b.c.txt")));
}

// The text tab over every kind of file: each text file is one record of exactly its text
// (UTF-16 decoded, a mark dropped); binary and damaged files are no record but a problem
// with the reason, and "before\0after" is never imported as "before".
TEST_F(TextExchangeTest, TableOfFilesImportedWhenTextListedOtherwise) {
  // Each case says whether its file should import and, if so, its content; records and problems
  // are matched to cases in the same order.
  const auto cases = testing_support::TextFileCases();
  std::filesystem::create_directories(File("表"));
  const auto files = testing_support::WriteTextFileCases(File("表"), cases);
  TextImportOptions options;
  Random random;
  StopFlag stop;
  const ExchangeOutcome outcome =
      ImportTextFiles(elements_, "元素库1", files, options, nullptr, random, stop);
  const auto records = Records(elements_, "元素库1");
  std::size_t record = 0;
  std::size_t problem = 0;
  for (const auto& c : cases) {
    if (c.text) {
      // ASSERT stops at the first case beyond the records, so records is never indexed out of
      // range.
      ASSERT_LT(record, records.size());
      EXPECT_EQ(records[record].record.content, c.content) << c.name;
      ++record;
    } else {
      ASSERT_LT(problem, outcome.problems.size()) << c.name;
      EXPECT_NE(outcome.problems[problem].find(c.name), std::string::npos) << c.name;
      EXPECT_NE(outcome.problems[problem].find("未导入"), std::string::npos) << c.name;
      ++problem;
    }
  }
  // The totals then show no record or problem left over beyond the listed cases.
  EXPECT_EQ(records.size(), record);
  EXPECT_EQ(outcome.problems.size(), problem);
}

// On a full disk the export says why once and stops, instead of one line per record.
TEST_F(TextExchangeTest, ExportOnAFullDiskStopsWithTheCauseOnce) {
  // 60 × 4,000 = 240,000 bytes, far more than the 65,536 bytes passed as the disk size, so the
  // export must run out of space partway.
  const std::string article(4000, 'x');
  for (int i = 0; i < 60; ++i) Add(elements_, "元素库1", {"文章" + std::to_string(i), article});
  const std::filesystem::path disk = File("小盘");
  const std::filesystem::path result = File("结果.txt");
  // The export writes count, problem count and error on separate lines to a file outside the small
  // disk, for the test to read afterwards.
  const std::optional<int> exit = testing_support::RunOnSmallDisk(disk, 64 * 1024, [&] {
    StopFlag stop;
    const ExchangeOutcome outcome =
        ExportTextFiles(elements_, "元素库1", LibraryKind::kElement, disk, stop);
    std::ofstream(result, std::ios::binary) << outcome.count << "\n"
                                            << outcome.problems.size() << "\n"
                                            << outcome.error;
    return 0;
  });
  // An empty optional means no small disk could be set up; the test is skipped, not failed.
  if (!exit) GTEST_SKIP() << "no small disk can be mounted here";
  ASSERT_EQ(exit, 0);
  std::ifstream in(result, std::ios::binary);
  std::size_t count = 0;
  std::size_t problems = 0;
  std::string error;
  in >> count >> problems;
  // Skips the newline after the problem count so getline reads the error line.
  in.ignore(1);
  std::getline(in, error);
  EXPECT_GT(count, 0u);
  EXPECT_LT(count, 60u);
  // No problems but an error containing the out-of-space text: the failure is told once, not per
  // record.
  EXPECT_EQ(problems, 0u);
  EXPECT_NE(error.find("磁盘空间不足"), std::string::npos) << error;
}

// The one record is replaced in place: the three texts joined by the separator, kind reset to 0,
// settings taken from the options.
TEST_F(TextExchangeTest, MergeImportReplacesTheRecordWithTheJoinedTexts) {
  Add(elements_, "元素库1", {"合并", "旧内容", 3, "旧设置"});
  // The bookmark of the record just added names the record to replace.
  const Bookmark bookmark = elements_.CurrentBookmark();
  WriteFile(File("m/1.txt"), "一");
  WriteFile(File("m/2.txt"), "二");
  WriteFile(File("m/3.txt"), "三");
  TextImportOptions options;
  options.element_settings = "新设置";
  StopFlag stop;
  const ExchangeOutcome outcome =
      MergeTextFiles(elements_, "元素库1", bookmark,
                     {File("m/1.txt"), File("m/2.txt"), File("m/3.txt")}, "\r\n", options, stop);
  EXPECT_EQ(outcome.count, 3u);
  const auto records = Records(elements_, "元素库1");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record.content, "一\r\n二\r\n三");
  EXPECT_EQ(records[0].record.kind, 0);
  EXPECT_EQ(records[0].record.settings, "新设置");
}

// Of seven records, two are skipped silently, one is listed as a problem and four are written; two
// notes are expected beside the two renamed files.
TEST_F(TextExchangeTest, ExportListsWhatItCannotWriteAndNumbersRepeatedNames) {
  const std::string long_memo(100000, 'x');
  Add(elements_, "元素库1", {"文章", "第一篇 中文"});
  Add(elements_, "元素库1", {"生成值", "x", 2});      // not content blocks: left out
  Add(elements_, "元素库1", {"已删", "x", 0}, true);  // marked deleted: left out
  Add(elements_, "元素库1", {"问/答?", "x"});         // cannot be a file name
  Add(elements_, "元素库1", {"文章", "第二篇"});      // the same name again
  Add(elements_, "元素库1", {"长文", long_memo});
  Add(elements_, "元素库1", {"文章 (2)", "第三篇"});  // clashes with the numbered name
  const std::filesystem::path out = File("导出");
  std::filesystem::create_directories(out);
  StopFlag stop;
  const ExchangeOutcome outcome =
      ExportTextFiles(elements_, "元素库1", LibraryKind::kElement, out, stop);
  EXPECT_EQ(outcome.count, 4u);
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_NE(outcome.problems[0].find("问/答?"), std::string::npos);
  EXPECT_EQ(outcome.notes.size(), 2u);
  EXPECT_EQ(ReadBytes(out / "文章.txt"), ToAnsiBytes("第一篇 中文"));
  EXPECT_EQ(ReadBytes(out / "文章 (2).txt"), ToAnsiBytes("第二篇"));
  // This record's name is already taken by the renamed second 文章, so it gets a further (2).
  EXPECT_EQ(ReadBytes(out / "文章 (2) (2).txt"), ToAnsiBytes("第三篇"));
  // An all-ASCII text, so the written bytes equal the text itself.
  EXPECT_EQ(ReadBytes(out / "长文.txt"), long_memo);
  EXPECT_FALSE(std::filesystem::exists(out / "生成值.txt"));
  EXPECT_FALSE(std::filesystem::exists(out / "已删.txt"));

  // A folder that cannot be written: every record listed, none counted.
  const ExchangeOutcome nowhere =
      ExportTextFiles(elements_, "元素库1", LibraryKind::kElement, File("没有的目录/下"), stop);
  EXPECT_EQ(nowhere.count, 0u);
  // Five: the four written before plus the one with the refused name; the kind-2 and deleted
  // records stay left out.
  EXPECT_EQ(nowhere.problems.size(), 5u);
}

// ANSI-encoded texts go into a template library and are exported again byte for byte, including
// the third article whose name and text hold € and an emoji.
TEST_F(TextExchangeTest, TextLibraryTextRoundTrip) {
  const std::vector<std::pair<std::string, std::string>> articles = {
      {"春天", "春眠不觉晓，\r\n处处闻啼鸟。"},
      {"长篇", std::string(50000, 'a') + "中文结尾"},
      {"符号€", "GB18030 之外的字符 € 与 😀"}};
  std::vector<std::filesystem::path> files;
  for (const auto& [name, text] : articles) {
    files.push_back(File("源/" + name + ".txt"));
    WriteFile(files.back(), ToAnsiBytes(text));
  }
  TextImportOptions options;
  options.kind = LibraryKind::kTemplate;
  Random random;
  StopFlag stop;
  ASSERT_EQ(ImportTextFiles(templates_, "模板库1", files, options, nullptr, random, stop).count,
            3u);
  std::filesystem::create_directories(File("回"));
  ASSERT_EQ(ExportTextFiles(templates_, "模板库1", LibraryKind::kTemplate, File("回"), stop).count,
            3u);
  for (const auto& [name, text] : articles) {
    EXPECT_EQ(ReadBytes(File("回/" + name + ".txt")), ToAnsiBytes(text)) << name;
  }
}

// Both records, the second marked deleted, get their name on top wrapped in the default prefix and
// suffix.
TEST_F(TextExchangeTest, BatchOverTemplatesProcessesEveryRecord) {
  Add(templates_, "模板库1", {"甲", "正文一"});
  Add(templates_, "模板库1", {"乙", "正文二"});
  ASSERT_TRUE(templates_.DeleteRecord());  // marked records are processed too
  ProcessingOptions options;
  options.name_on_first_line = true;
  options.wrap_first_line = true;
  TextProcessor processor;
  ASSERT_TRUE(processor.Prepare(options, {}).ok());
  Random random;
  StopFlag stop;
  const ExchangeOutcome outcome =
      ProcessLibraryTemplates(templates_, "模板库1", processor, random, stop);
  EXPECT_EQ(outcome.count, 2u);
  const auto records = Records(templates_, "模板库1");
  EXPECT_EQ(records[0].record.content, "【前缀】甲【后缀】\r\n正文一");
  EXPECT_EQ(records[1].record.content, "【前缀】乙【后缀】\r\n正文二");
}

}  // namespace
}  // namespace brenvo
