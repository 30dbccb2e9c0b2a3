// The processor over files loses no article: not on an unreadable input, not on a taken
// name, not on a stop, not when the process is killed.

#include "article_tools/article_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "article_tools/article_processor.h"
#include "core/file_io.h"
#include "core/split_text.h"
#include "encoding/text_encoding.h"
#include "support/killed_writer.h"
#include "support/temp_dir_test.h"
#include "support/temp_folder.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

// "新，" before every title, 甲 replaced by 乙 in every body: the outcome is known.
std::shared_ptr<ArticleProcessor> KnownProcessor() {
  // Only title insertion and body replacement are switched on, and the separator list holds "，"
  // alone, so every title gains exactly "新，" in front and each test can name its output file in
  // advance.
  ProcessorSettings s;
  s.keywords = "新";
  s.title_insert = true;
  s.title_place = TitlePlace::kBefore;
  s.separators = "，";
  s.replace = true;
  s.pattern = "甲";
  s.replacement = "乙";
  // Prepare returns a result that is dereferenced without a check, which holds because these
  // settings carry a keyword; 7 is the seed.
  return *ArticleProcessor::Prepare(s, 7);
}

// Fixture over TempDirTest, whose dir_ and File() give each test its own empty folder.
class ArticleFilesTest : public TempDirTest {
 protected:
  void Write(std::string_view name, std::string_view text) {
    // ToAnsiBytes writes the text in the ANSI encoding the processor reads by default.
    std::ofstream(File(name), std::ios::binary) << ToAnsiBytes(text);
  }
  std::string Read(std::string_view name) {
    // A missing file reads as "<missing>", so an absent output fails the comparison with a visible
    // value instead of aborting on an empty optional.
    return FromAnsiBytes(ReadFileBytes(File(name)).value_or("<missing>"));
  }
  std::size_t FileCount() {
    std::size_t n = 0;
    // Counts every entry of dir_, links and outputs included, so any extra or stray file shows up
    // in the total.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
};

// The title is the file name without ".txt": "旧标题" becomes "新，旧标题", so the output is "新，旧标题.txt",
// and the input is gone once its article is written under the new name.
TEST_F(ArticleFilesTest, ReplacesEachArticleUnderItsNewName) {
  Write("旧标题.txt", "甲乙");
  StopFlag stop;
  auto processor = KnownProcessor();
  std::vector<std::size_t> numbers;
  const ArticleFileReport report = ProcessArticleFiles(
      {File("旧标题.txt")}, dir_, *processor, stop, [&](std::size_t i) { numbers.push_back(i); });
  EXPECT_EQ(report.processed, 1u);
  EXPECT_EQ(numbers, std::vector<std::size_t>{1});
  EXPECT_FALSE(std::filesystem::exists(File("旧标题.txt")));
  EXPECT_EQ(Read("新，旧标题.txt"), "乙乙");
}

TEST_F(ArticleFilesTest, UnreadableInputIsLeftAndListed) {
  // A link to a file that does not exist cannot be read, which makes it an input that must be
  // refused.
  std::filesystem::create_symlink(File("nowhere.txt"), File("坏.txt"));
  StopFlag stop;
  auto processor = KnownProcessor();
  const ArticleFileReport report = ProcessArticleFiles({File("坏.txt")}, dir_, *processor, stop);
  EXPECT_EQ(report.processed, 0u);
  ASSERT_EQ(report.unreadable.size(), 1u);
  // The refused input must stay exactly as it was, still a link.
  EXPECT_TRUE(std::filesystem::is_symlink(File("坏.txt")));
  EXPECT_EQ(FileCount(), 1u);  // no empty article written for it
}

// With 文件编码 at ANSI (the default) a folder of every kind of file: each text file becomes
// its processed article in its own encoding (mark and line ends kept); every other file stays
// as it was, listed with the reason.
TEST_F(ArticleFilesTest, TableOfFilesRightByteForByteOrUntouchedAndListed) {
  // Each text case gets a trailing 甲 and is re-encoded in its own encoding, so every text file has
  // something to change; other cases keep their bytes.
  auto cases = testing_support::TextFileCases();
  for (auto& c : cases) {
    if (!c.text) continue;
    c.content += "甲";  // something for the processor to change
    c.bytes = c.encode(c.content);
  }
  const auto files = testing_support::WriteTextFileCases(dir_, cases);
  StopFlag stop;
  auto processor = KnownProcessor();
  const ArticleFileReport report = ProcessArticleFiles(files, dir_, *processor, stop);
  std::vector<std::filesystem::path> refused;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    if (!c.text) {
      EXPECT_EQ(ReadFileBytes(files[i]), c.bytes) << c.name;
      // A refused file must also leave no output beside it.
      EXPECT_FALSE(std::filesystem::exists(File("新，" + c.name))) << c.name;
      refused.push_back(files[i]);
      continue;
    }
    std::string expected = c.content;
    // "甲" is three bytes in UTF-8, so the last three bytes of content are the 甲 just appended;
    // replacing them with 乙 gives the expected body.
    expected.replace(expected.size() - 3, 3, "乙");
    EXPECT_EQ(ReadFileBytes(File("新，" + c.name)), c.encode(expected)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(files[i])) << c.name;
  }
  std::vector<std::filesystem::path> listed;
  for (const LeftFile& left : report.unreadable) {
    listed.push_back(left.path);
    EXPECT_FALSE(left.reason.empty());
  }
  // Refused files are listed in the same order in which they were given.
  EXPECT_EQ(listed, refused);
  EXPECT_TRUE(report.unwritten.empty());
}

// "新，a.txt" already holds another article, so the output takes "新，a (2).txt", the number going
// before the extension; the taken file keeps its text and the new name is reported in renamed.
TEST_F(ArticleFilesTest, TakenNameIsNeverOverwritten) {
  Write("a.txt", "甲");
  Write("新，a.txt", "另一篇");
  StopFlag stop;
  auto processor = KnownProcessor();
  const ArticleFileReport report = ProcessArticleFiles({File("a.txt")}, dir_, *processor, stop);
  EXPECT_EQ(report.processed, 1u);
  EXPECT_EQ(Read("新，a.txt"), "另一篇");
  EXPECT_EQ(Read("新，a (2).txt"), "乙");
  ASSERT_EQ(report.renamed.size(), 1u);
  EXPECT_EQ(report.renamed[0], File("新，a (2).txt"));
  EXPECT_FALSE(std::filesystem::exists(File("a.txt")));
}

// With no keyword the title, and so the file name, stays the same: the article is rewritten in
// place and no second file appears.
TEST_F(ArticleFilesTest, SameNameIsReplacedInPlace) {
  Write("a.txt", "甲");
  ProcessorSettings s;
  s.replace = true;
  s.pattern = "甲";
  s.replacement = "乙";
  auto processor = *ArticleProcessor::Prepare(s, 1);
  StopFlag stop;
  const ArticleFileReport report = ProcessArticleFiles({File("a.txt")}, dir_, *processor, stop);
  EXPECT_EQ(report.processed, 1u);
  EXPECT_EQ(Read("a.txt"), "乙");
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(ArticleFilesTest, FolderRunNeverProcessesItsOutputs) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.htm"}) Write(name, "甲");
  // With an empty filter the list holds the three .txt files and not d.htm. It is taken before the
  // run, so the new 新，… files are never fed back in; four files afterwards means no 新，新，… file was
  // made.
  const auto files = ArticleFolderFiles(dir_, "");
  ASSERT_EQ(files.size(), 3u);
  StopFlag stop;
  auto processor = KnownProcessor();
  EXPECT_EQ(ProcessArticleFiles(files, dir_, *processor, stop).processed, 3u);
  for (const char* name : {"新，a.txt", "新，b.txt", "新，c.txt", "d.htm"}) {
    EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
  }
  EXPECT_EQ(FileCount(), 4u);
}

TEST_F(ArticleFilesTest, StopLeavesTheRestAsTheyWere) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) Write(name, "甲");
  StopFlag stop;
  auto processor = KnownProcessor();
  const ArticleFileReport report = ProcessArticleFiles(
      {File("a.txt"), File("b.txt"), File("c.txt")}, dir_, *processor, stop,
      [&](std::size_t i) {
        // Numbers count finished files from 1, so 2 means b.txt is done; the stop is seen before
        // c.txt starts.
        if (i == 2) stop.Set();
      });
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.processed, 2u);  // the file under way is finished
  EXPECT_EQ(Read("c.txt"), "甲");
  EXPECT_EQ(Read("新，b.txt"), "乙");
}

// Killed at a different moment in each round: every article is afterwards either its input
// as it was or its processed file, whole; no other file carries an article's name.
TEST(ArticleFilesKillTest, NoArticleIsLost) {
  // 300 files of 2000 × "甲文字。" each, large enough that a kill can land inside a write.
  constexpr int kFiles = 300;
  std::string body;
  for (int i = 0; i < 2000; ++i) body += "甲文字。";
  const std::string old_bytes = ToAnsiBytes(body);
  const std::string new_bytes = ToAnsiBytes(ReplaceAll(body, "甲", "乙"));
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::error_code error;
    // Uses /dev/shm when it is a folder, else the system temp folder; the error_code overload
    // keeps a missing /dev/shm from throwing.
    TempFolder folder(std::filesystem::is_directory("/dev/shm", error)
                          ? std::filesystem::path("/dev/shm")
                          : std::filesystem::temp_directory_path());
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(folder.Write("f" + std::to_string(i) + ".txt", old_bytes));
    }
    // RunAndKill runs the batch and cuts it off from outside; its two arguments change with round
    // so each round is cut at a different point. The callback forwards each finished-file number
    // to report.
    const testing_support::KilledWriter writer = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          StopFlag stop;
          auto processor = KnownProcessor();
          ProcessArticleFiles(files, folder.path(), *processor, stop,
                              [&](std::size_t i) { report(static_cast<int>(i)); });
        },
        20 + round * 40, static_cast<unsigned>(round * 500));
    // A run that finished on its own would prove nothing about kills.
    ASSERT_TRUE(writer.killed) << "the run ended on its own";
    int processed = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      const auto input = ReadFileBytes(folder.path() / name);
      const auto output = ReadFileBytes(folder.path() / PathFromUtf8("新，" + name));
      // Input and output may both exist after a kill, but each one present must be whole: the old
      // bytes or the new bytes, never a part or a mix.
      if (input) ASSERT_EQ(*input, old_bytes) << name;
      if (output) {
        ASSERT_EQ(*output, new_bytes) << name;
        ++processed;
      }
      ASSERT_TRUE(input || output) << name << " is lost";
    }
    // At least one but not every file processed shows the kill fell in the middle of the run.
    EXPECT_GE(processed, 1);
    EXPECT_LT(processed, kFiles);
  }
}

}  // namespace
}  // namespace brenvo
