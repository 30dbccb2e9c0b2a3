/*
 * Tests the string inserter and the library text round trip. InsertString puts a string into text
 * by a mode from InserterSettings, StringPool splits a list on a separator and hands out its
 * strings, and InsertIntoFiles applies the inserter to each file, returning a FileRunReport of
 * done, unreadable and unwritable files. ReadLibraryTexts collects the text of each live record of
 * a LibraryStore library and WriteLibraryTexts writes them all back in one call. The file tests
 * run in a fresh folder from TempDirTest and check results byte for byte.
 */
#include "article_tools/string_inserter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "article_tools/library_texts.h"
#include "core/file_filter.h"
#include "encoding/text_encoding.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "support/temp_dir_test.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

TEST(InsertStringTest, LineModes) {
  struct Case {
    InsertMode mode;
    std::int64_t n;
    std::string text;
    std::string result;
  };
  const std::vector<Case> cases = {
      {InsertMode::kLineStart, 0, "a\r\nb", "Sa\r\nSb"},
      {InsertMode::kLineEnd, 0, "a\nb", "aS\r\nbS"},
      {InsertMode::kLineBoth, 0, "a", "SaS"},
      {InsertMode::kEveryNth, 2, "1\r\n2\r\n3\r\n4\r\n5", "1\r\n2S\r\n3\r\n4S\r\n5"},
      {InsertMode::kEveryNth, 1, "1\r\n2", "1S\r\n2S"},
      {InsertMode::kLineStart, 0, "", std::string(kEmptyTextResult)},
      {InsertMode::kRandom, 0, "", std::string(kEmptyTextResult)},
  };
  for (const Case& c : cases) {
    InserterSettings settings;
    settings.mode = c.mode;
    settings.count1 = c.n;
    Random random(1);
    EXPECT_EQ(InsertString(c.text, "S", settings, random), c.result) << c.text;
  }
}

TEST(StringPoolTest, DrawsEachStringOnceAndNoneGivesThePlaceholder) {
  Random random(5);
  StringPool pool("a|b|c", "|");
  std::set<std::string> drawn;
  // Three draws from three strings return each once, in an order set by the seed.
  for (int i = 0; i < 3; ++i) drawn.insert(pool.Draw(random));
  EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c"}));
  StringPool empty("", "|");
  EXPECT_EQ(empty.Draw(random), kNoStringsString);
}

class InserterFilesTest : public TempDirTest {};

TEST_F(InserterFilesTest, StringNamingAFileInsertsItsText) {
  std::ofstream(File("x.txt"), std::ios::binary) << ToAnsiBytes("文件内容");
  Random random(1);
  // A string that is the path of an existing file stands for the file's text, and strings() then
  // holds that text instead of the path.
  StringPool pool(PathToUtf8(File("x.txt")), "|");
  EXPECT_EQ(pool.Draw(random), "文件内容");
  EXPECT_EQ(pool.strings(), std::vector<std::string>{"文件内容"});
}

TEST_F(InserterFilesTest, ThreeFilesGetThreeStrings) {
  std::vector<std::filesystem::path> files;
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
    std::ofstream(File(name), std::ios::binary) << ToAnsiBytes("正文");
    files.push_back(File(name));
  }
  std::ofstream(File("empty.txt"), std::ios::binary) << "";
  files.push_back(File("empty.txt"));
  InserterSettings settings;
  settings.strings = "a|b|c";
  settings.mode = InsertMode::kLineEnd;
  StopFlag stop;
  const FileRunReport report = InsertIntoFiles(files, settings, 9, stop);
  // done is 3: the empty file is neither written nor counted.
  EXPECT_EQ(report.done, 3u);
  std::set<std::string> texts;
  for (int i = 0; i < 3; ++i) texts.insert(FromAnsiBytes(*ReadFileBytes(files[i])));
  // Which file gets which string depends on the seed, so only the set is compared; each string is
  // used once.
  EXPECT_EQ(texts, (std::set<std::string>{"正文a", "正文b", "正文c"}));
  EXPECT_EQ(ReadFileBytes(File("empty.txt")), "");  // nothing written into an empty file
}

TEST_F(InserterFilesTest, UnreadableFileIsReportedAndTheRestGoOn) {
  std::ofstream(File("ok.txt"), std::ios::binary) << "x";
  StopFlag stop;
  InserterSettings settings;
  settings.mode = InsertMode::kLineStart;
  settings.strings = "S";
  const FileRunReport report =
      InsertIntoFiles({File("missing.txt"), File("ok.txt")}, settings, 1, stop);
  // The missing file is listed and the run still goes on to ok.txt.
  EXPECT_EQ(report.UnreadablePaths(), std::vector<std::filesystem::path>{File("missing.txt")});
  EXPECT_EQ(ReadFileBytes(File("ok.txt")), "Sx");
}

// "行后插" by hand: the string before each line's own end (CR LF or LF).
std::string WithLineEnds(std::string_view text, std::string_view s) {
  // For "a\r\nb\n" and "插" this gives "a插\r\nb插\n"; an empty text would give "插", which is why the
  // table test keeps empty files' bytes instead.
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    // With no LF left, npos as the length takes the rest of the text as the last line.
    std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    // A CR before the LF belongs to the line end, so it is cut off and the string goes before it.
    const bool cr = line.ends_with('\r');
    if (cr) line.remove_suffix(1);
    out.append(line).append(s);
    if (lf == std::string_view::npos) return out;
    out.append(cr ? "\r\n" : "\n");
    start = lf + 1;
    if (start == text.size()) return out;  // a last line end ends no line
  }
}

// A folder of every kind of file: text comes back in its own encoding with the string after
// each line and every other byte as it was; the rest is untouched and listed, with the reason.
TEST_F(InserterFilesTest, TableOfFilesRightByteForByteOrUntouchedAndListed) {
  const auto cases = testing_support::TextFileCases();
  const auto files = testing_support::WriteTextFileCases(dir_, cases);
  InserterSettings settings;
  settings.strings = "插";
  settings.mode = InsertMode::kLineEnd;
  StopFlag stop;
  const FileRunReport report = InsertIntoFiles(files, settings, 3, stop);
  std::vector<std::filesystem::path> refused;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const std::string expected =
        !c.text || c.content.empty() ? c.bytes : c.encode(WithLineEnds(c.content, "插"));
    EXPECT_EQ(ReadFileBytes(files[i]), expected) << c.name;
    if (!c.text) refused.push_back(files[i]);
  }
  // Refused files are listed in input order, each with a reason.
  EXPECT_EQ(report.UnreadablePaths(), refused);
  for (const LeftFile& left : report.unreadable) EXPECT_FALSE(left.reason.empty());
  EXPECT_TRUE(report.unwritable.empty());
}

TEST_F(InserterFilesTest, AFolderRunSweepsKilledRunsTemporariesAndNeverTakesThem) {
  // A temporary of a process that has ended (no process has number 2^22 + 1 here) and one of
  // this process, which may still be writing it.
  std::ofstream(File("a.txt"), std::ios::binary) << "正文";
  std::ofstream(File("a.txt.~4194305-0"), std::ios::binary) << "half";
  const std::string own = "a.txt.~" + std::to_string(::getpid()) + "-99";
  std::ofstream(File(own), std::ios::binary) << "mine";
  std::ofstream(File("b.mdb.brenvo-new"), std::ios::binary) << "new";
  const auto files = ListMatchingFiles(dir_, "");
  // Only a.txt is listed: neither temporary nor the ".brenvo-new" file is taken as input.
  EXPECT_EQ(files, std::vector<std::filesystem::path>{File("a.txt")});
  // Listing also deletes the ended process's temporary, while this process's own and the
  // .brenvo-new file are kept.
  EXPECT_FALSE(std::filesystem::exists(File("a.txt.~4194305-0")));
  EXPECT_EQ(ReadFileBytes(File(own)), "mine");
  EXPECT_EQ(ReadFileBytes(File("b.mdb.brenvo-new")), "new");
}

class LibraryTextsTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Each test's store lives in that test's own folder.
    ASSERT_TRUE(store_.SetDirectory(dir_));
  }
  LibraryStore store_;
};

TEST_F(LibraryTextsTest, TemplatesRewrittenInOneGo) {
  ASSERT_TRUE(store_.CreateLibrary("模板库1", TemplateStoreDefinition().declaration));
  ASSERT_TRUE(AddTemplateRecord(store_, "模板库1", "一", "甲"));
  ASSERT_TRUE(AddTemplateRecord(store_, "模板库1", "二", "乙"));
  const auto gone = AddTemplateRecord(store_, "模板库1", "三", "丙");
  ASSERT_TRUE(gone);
  // The third record is deleted so the round trip can show deleted records are skipped.
  ASSERT_TRUE(DeleteRecordAt(store_, "模板库1", *gone));

  auto texts = ReadLibraryTexts(store_, LibraryKind::kTemplate, "模板库1");
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->records.size(), 2u);
  for (auto& [bookmark, content] : texts->records) content += "!";
  // The write stores a single space in place of the emptied template.
  texts->records[1].second.clear();  // a template is never stored empty
  ASSERT_TRUE(WriteLibraryTexts(store_, *texts).ok());

  const auto after = ReadLibraryTexts(store_, LibraryKind::kTemplate, "模板库1");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->records[0].second, "甲!");
  EXPECT_EQ(after->records[1].second, " ");
  ASSERT_TRUE(UndeleteRecordAt(store_, "模板库1", *gone));
  // Undeleted, the third record still reads "丙": the write passed it by.
  EXPECT_EQ(store_.ReadText(2), "丙");  // a deleted record is left alone
}

TEST_F(LibraryTextsTest, OnlyContentBlockElements) {
  ASSERT_TRUE(store_.CreateLibrary("元素库1", ElementStoreDefinition().declaration));
  ASSERT_TRUE(AddElementRecord(store_, "元素库1", {"块", "a┊b", 0, ""}));
  ASSERT_TRUE(AddElementRecord(store_, "元素库1", {"数字", "1-9", 3, ""}));
  const auto texts = ReadLibraryTexts(store_, LibraryKind::kElement, "元素库1");
  ASSERT_TRUE(texts);
  // Of the two element records only the first comes back as text; a library that does not exist
  // gives an empty result.
  ASSERT_EQ(texts->records.size(), 1u);
  EXPECT_EQ(texts->records[0].second, "a┊b");
  EXPECT_FALSE(ReadLibraryTexts(store_, LibraryKind::kElement, "没有这个库"));
}

}  // namespace
}  // namespace brenvo
