/*
 * Runs RunBatch extraction and replacement over a temporary folder holding one text in several
 * encodings, then checks the output files, the summary counts and the problem report. Outputs go
 * to a folder beside the inputs and are always GBK without a mark, whatever the input encoding.
 * The fixture snapshots every input in SetUp, and TearDown checks that none changed, so no run may
 * write through to an input. A separate test checks the name filter rules of ListFolderFiles.
 */
#include "regex_assistant/batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "core/file_io.h"
#include "core/stop_flag.h"
#include "encoding/gb18030.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

// 甲乙 丙丁 in GBK.
constexpr std::string_view kJiaYiGbk = "\xBC\xD7\xD2\xD2";
constexpr std::string_view kBingDingGbk = "\xB1\xFB\xB6\xA1";

// Binary mode with truncation writes the bytes exactly, with no line-end translation, over any
// earlier content.
void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as "<missing>", so comparing with "" tells an empty output apart from an
// absent one.
std::string ReadBytes(const fs::path& path) { return ReadFileBytes(path).value_or("<missing>"); }

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep concurrent test processes and tests out of each other's
    // folders; remove_all clears anything a crashed earlier run left.
    dir_ = fs::temp_directory_path() /
           ("rexolo-batch-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // One text, "甲乙 href="a.htm" 丙丁" and a line end, in four encodings.
    const std::string utf8 = "甲乙 href=\"a.htm\" 丙丁\r\n";
    WriteBytes(dir_ / "gbk.txt",
               std::string(kJiaYiGbk) + " href=\"a.htm\" " + std::string(kBingDingGbk) + "\r\n");
    WriteBytes(dir_ / "utf8.txt", utf8);
    WriteBytes(dir_ / "utf8-mark.txt", "\xEF\xBB\xBF" + utf8);
    WriteBytes(dir_ / "utf16.txt", EncodeText(utf8, CharsetCode::kUtf16Le));
    // Same text, but the "*.txt" filter in Texts never picks it, so it must never get an output.
    WriteBytes(dir_ / "notes.ini", utf8);
    // Snapshot of every input for TearDown; tests that add inputs later register them in
    // originals_ themselves.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      originals_[entry.path()] = ReadBytes(entry.path());
    }
  }
  void TearDown() override {
    // Whatever ran, the inputs are as they were.
    for (const auto& [path, bytes] : originals_) EXPECT_EQ(ReadBytes(path), bytes) << path;
    fs::remove_all(dir_);
  }

  // Names come back sorted, as the listing test shows, so gbk.txt is first and utf8.txt last among
  // the four texts.
  std::vector<fs::path> Texts() { return ListFolderFiles(dir_, "*.txt", false); }

  fs::path dir_;
  std::map<fs::path, std::string> originals_;
};

TEST_F(BatchTest, ExtractionWritesOneTemplateLinePerMatchInGbkWhateverTheInput) {
  BatchOptions options;
  options.pattern = "[\\u4e00-\\u9fa5]{2,}";
  // From the expected output, "##" is the match's number and "#0" the whole match; each match
  // becomes one line ending in CR LF.
  options.column_template = "##:#0";
  const BatchSummary summary = RunBatch(Texts(), options, nullptr, nullptr);

  const std::string expected =
      "1:" + std::string(kJiaYiGbk) + "\r\n2:" + std::string(kBingDingGbk) + "\r\n";
  const fs::path out = dir_ / "批量提取结果";
  EXPECT_EQ(summary.output_folder, out);
  for (const char* name : {"gbk.txt", "utf8.txt", "utf8-mark.txt", "utf16.txt"}) {
    EXPECT_EQ(ReadBytes(out / name), expected) << name;
  }
  EXPECT_FALSE(fs::exists(out / "notes.ini"));
  EXPECT_EQ(summary.files_total, 4u);
  EXPECT_EQ(summary.files_written, 4u);
  // Each of the four texts has two runs of Chinese, so 4 × 2 = 8 matches.
  EXPECT_EQ(summary.matches, 8u);
  // With nothing left unread or unwritten, the report is empty.
  EXPECT_TRUE(BatchProblemReport(summary).empty());
}

TEST_F(BatchTest, ExtractionTemplateReferencesGroupsAndAFileWithoutMatchesIsEmpty) {
  WriteBytes(dir_ / "none.txt", "nothing here");
  originals_[dir_ / "none.txt"] = "nothing here";
  BatchOptions options;
  options.pattern = "href=\"([^\"]+)\"";
  options.column_template = "#1-#0";
  RunBatch(Texts(), options, nullptr, nullptr);
  EXPECT_EQ(ReadBytes(dir_ / "批量提取结果" / "utf8.txt"), "a.htm-href=\"a.htm\"\r\n");
  // A file with no matches still gets an output, and it is empty rather than absent.
  EXPECT_EQ(ReadBytes(dir_ / "批量提取结果" / "none.txt"), "");
}

// Replacement uses the same $ syntax as RegexObject::Replace and writes to its own output folder;
// the UTF-8 mark is not carried over.
TEST_F(BatchTest, ReplacementWritesTheReplacedTextInGbkWithoutMark) {
  BatchOptions options;
  options.kind = BatchKind::kReplace;
  options.pattern = "href=\"([^\"]+)\"";
  options.replacement = "【$1】";
  const BatchSummary summary = RunBatch(Texts(), options, nullptr, nullptr);
  // 【 】 in GBK, whatever the input's encoding and mark.
  const std::string expected = std::string(kJiaYiGbk) +
                               " \xA1\xBE"
                               "a.htm\xA1\xBF " +
                               std::string(kBingDingGbk) + "\r\n";
  for (const char* name : {"gbk.txt", "utf8.txt", "utf8-mark.txt", "utf16.txt"}) {
    EXPECT_EQ(ReadBytes(dir_ / "批量替换结果" / name), expected) << name;
  }
  EXPECT_EQ(summary.files_written, 4u);
}

TEST_F(BatchTest, ReplacementHonoursTheChosenInputEncoding) {
  BatchOptions options;
  options.kind = BatchKind::kReplace;
  options.pattern = "丙丁";
  options.replacement = "X";
  // Set explicitly to UTF-16LE for reading; the output is still GBK.
  options.replace_input_code = CharsetCode::kUtf16Le;
  RunBatch({dir_ / "utf16.txt"}, options, nullptr, nullptr);
  EXPECT_EQ(ReadBytes(dir_ / "批量替换结果" / "utf16.txt"),
            std::string(kJiaYiGbk) + " href=\"a.htm\" X\r\n");
}

// gone.txt is never created as an input, so its earlier output must survive untouched, while the
// longer old utf8.txt output is fully replaced with no leftover tail.
TEST_F(BatchTest, AnExistingOutputIsReplacedAndAnUnreadableInputIsReportedWithoutOutput) {
  const fs::path out = dir_ / "批量提取结果";
  fs::create_directory(out);
  WriteBytes(out / "utf8.txt", "old output that is longer than the new one");
  WriteBytes(out / "gone.txt", "earlier good output");
  BatchOptions options;
  options.pattern = "a\\.htm";
  const std::vector<fs::path> inputs = {dir_ / "utf8.txt", dir_ / "gone.txt", dir_ / "gbk.txt"};
  const BatchSummary summary = RunBatch(inputs, options, nullptr, nullptr);
  EXPECT_EQ(ReadBytes(out / "utf8.txt"), "a.htm\r\n");
  EXPECT_EQ(ReadBytes(out / "gbk.txt"), "a.htm\r\n");
  EXPECT_EQ(ReadBytes(out / "gone.txt"), "earlier good output");
  EXPECT_EQ(summary.unreadable,
            (std::vector<LeftFile>{{dir_ / "gone.txt", "无法读取（文件不存在）"}}));
  EXPECT_EQ(summary.files_written, 2u);
  EXPECT_NE(BatchProblemReport(summary).find("gone.txt"), std::string::npos);
}

// Files other programs left: each text gives its output byte for byte (in GBK without a mark); any
// other file gets no output and is listed once with its reason. The inputs stay as they were
// (TearDown).
TEST_F(BatchTest, OddFilesAreProcessedByteForByteOrLeftAndListedWithTheirReason) {
  const auto cases = testing_support::TextFileCases();
  const fs::path odd = dir_ / "odd";
  fs::create_directory(odd);
  // Each case has a name, UTF-8 content and a text flag; inputs come back in case order.
  const std::vector<fs::path> inputs = testing_support::WriteTextFileCases(odd, cases);
  for (const fs::path& input : inputs) originals_[input] = ReadBytes(input);
  // Expected UTF-8 result of replacing every 行 with 段, before conversion to GB18030.
  const auto replaced = [](std::string text) {
    for (std::size_t at = 0; (at = text.find("行", at)) != std::string::npos;) {
      text.replace(at, std::string("行").size(), "段");
    }
    return text;
  };
  // Both kinds run on the same inputs; their output folders differ, so the runs do not interfere.
  for (const BatchKind kind : {BatchKind::kReplace, BatchKind::kExtract}) {
    BatchOptions options;
    options.kind = kind;
    options.pattern = "行";
    options.replacement = "段";
    options.threads = 2;
    const BatchSummary summary = RunBatch(inputs, options, nullptr, nullptr);
    const fs::path out = BatchOutputFolder(inputs.front(), kind);
    std::vector<LeftFile> left;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto& c = cases[i];
      // A file judged not to be text gets no output file at all.
      if (!c.text) {
        EXPECT_FALSE(fs::exists(out / c.name)) << c.name;
        continue;
      }
      std::string expected;
      if (kind == BatchKind::kReplace) {
        expected = EncodeGb18030(replaced(c.content));
      } else {
        // One output line per occurrence: the default template writes the whole match and CR LF.
        for (std::size_t at = 0; (at = c.content.find("行", at)) != std::string::npos; ++at) {
          expected += EncodeGb18030("行") + "\r\n";
        }
      }
      EXPECT_EQ(ReadBytes(out / c.name), expected) << c.name;
    }
    std::vector<fs::path> refused, listed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (!cases[i].text) refused.push_back(inputs[i]);
    }
    const std::string report = BatchProblemReport(summary);
    for (const LeftFile& file : summary.unreadable) {
      listed.push_back(file.path);
      EXPECT_FALSE(file.reason.empty()) << file.path;
      // Each reason is named once, however many files it left.
      const std::string title = "（" + file.reason + "，";
      const std::size_t first = report.find(title);
      EXPECT_NE(first, std::string::npos) << file.reason;
      EXPECT_EQ(report.find(title, first + 1), std::string::npos) << file.reason;
      EXPECT_NE(report.find(PathToUtf8(file.path)), std::string::npos) << file.path;
    }
    // Compared in order, so even with two threads the unreadable list follows the input order.
    EXPECT_EQ(listed, refused);
    // Every text input, and only those, gets written.
    EXPECT_EQ(summary.files_written, inputs.size() - refused.size());
  }
}

// A folder under an output's name is left in place and its input counted as unwritable, while a
// link is replaced by a regular file rather than followed.
TEST_F(BatchTest, AnOutputTakesThePlaceOfALinkAndAFolderOfItsNameStays) {
  // A link under an input's name in the output folder, pointing at that input: written
  // through, it would replace the input with its own extraction (TearDown checks the inputs).
  const fs::path out = dir_ / "批量提取结果";
  fs::create_directory(out);
  fs::create_symlink(dir_ / "utf8.txt", out / "utf8.txt");
  fs::create_directory(out / "gbk.txt");
  BatchOptions options;
  options.pattern = "a\\.htm";
  const BatchSummary summary =
      RunBatch({dir_ / "utf8.txt", dir_ / "gbk.txt"}, options, nullptr, nullptr);
  EXPECT_FALSE(fs::is_symlink(out / "utf8.txt"));
  EXPECT_EQ(ReadBytes(out / "utf8.txt"), "a.htm\r\n");
  EXPECT_TRUE(fs::is_directory(out / "gbk.txt"));
  EXPECT_EQ(summary.files_written, 1u);
  EXPECT_EQ(summary.unwritable, std::vector<fs::path>{dir_ / "gbk.txt"});
  // Nothing else is left in the folder (no temporary file of a failed write).
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Only the two original names remain, so a failed write leaves no temporary file behind.
  EXPECT_EQ(names, (std::vector<fs::path>{"gbk.txt", "utf8.txt"}));
}

// The input sits in an earlier output folder, so its output goes to a nested folder of the same
// name instead of overwriting the input itself.
TEST_F(BatchTest, InputsInsideAnEarlierOutputFolderGoToItsOwnSubfolder) {
  const fs::path out = dir_ / "批量提取结果";
  fs::create_directory(out);
  WriteBytes(out / "x.txt", "abc");
  originals_[out / "x.txt"] = "abc";
  BatchOptions options;
  options.pattern = "b";
  const BatchSummary summary = RunBatch({out / "x.txt"}, options, nullptr, nullptr);
  EXPECT_EQ(summary.output_folder, out / "批量提取结果");
  EXPECT_EQ(ReadBytes(out / "批量提取结果" / "x.txt"), "b\r\n");
}

// A pattern that fails to compile stops the run before any folder is created; the summary carries
// the problem.
TEST_F(BatchTest, InvalidPatternWritesNothingAndSaysWhy) {
  BatchOptions options;
  options.pattern = "(unclosed";
  const BatchSummary summary = RunBatch(Texts(), options, nullptr, nullptr);
  EXPECT_FALSE(summary.problem.valid);
  EXPECT_FALSE(DescribeProblem(summary.problem).empty());
  EXPECT_FALSE(fs::exists(dir_ / "批量提取结果"));
}

// The callback gets a 1-based file number and the total before each file; setting stop in the
// first call ends the run.
TEST_F(BatchTest, StopEndsTheRunAfterTheCurrentFile) {
  StopFlag stop;
  BatchOptions options;
  options.pattern = "a";
  std::vector<std::size_t> started;
  const BatchSummary summary = RunBatch(
      Texts(), options, &stop, [&](std::size_t number, std::size_t total, const fs::path&) {
        started.push_back(number);
        EXPECT_EQ(total, 4u);
        stop.Set();
      });
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(started, std::vector<std::size_t>{1});
  // The check allows the file in progress to be written or not.
  EXPECT_LE(summary.files_written, 1u);
  // utf8.txt sorts last, so it is never reached.
  EXPECT_FALSE(fs::exists(dir_ / "批量提取结果" / "utf8.txt"));
}

// The first run uses the default thread setting, the second two threads; the outputs must match
// byte for byte.
TEST_F(BatchTest, SeveralThreadsWriteTheSameOutputsAsOne) {
  for (int i = 0; i < 40; ++i) {
    const fs::path p = dir_ / ("n" + std::to_string(i) + ".txt");
    // File i holds i copies of "x", then 甲乙, then the number i.
    WriteBytes(p, std::string(static_cast<std::size_t>(i), 'x') + "甲乙" + std::to_string(i));
    originals_[p] = ReadBytes(p);
  }
  BatchOptions options;
  options.pattern = "([\\u4e00-\\u9fa5]+)(\\d+)";
  options.column_template = "#2=#1";
  RunBatch(Texts(), options, nullptr, nullptr);
  std::map<fs::path, std::string> single;
  // Keyed by full path, so comparing the maps checks both the set of names and their bytes.
  for (const auto& e : fs::directory_iterator(dir_ / "批量提取结果"))
    single[e.path()] = ReadBytes(e.path());
  fs::remove_all(dir_ / "批量提取结果");
  options.threads = 2;
  const BatchSummary summary = RunBatch(Texts(), options, nullptr, nullptr);
  std::map<fs::path, std::string> parallel;
  for (const auto& e : fs::directory_iterator(dir_ / "批量提取结果"))
    parallel[e.path()] = ReadBytes(e.path());
  EXPECT_EQ(parallel, single);
  // 40 new files plus the four originals; the originals have no digit after their Chinese, so
  // their outputs are empty but still written.
  EXPECT_EQ(summary.files_written, 44u);
  // n7.txt is "xxxxxxx甲乙7": group 1 is 甲乙 and group 2 is 7, so "#2=#1" gives "7=甲乙" in GBK.
  EXPECT_EQ(single[dir_ / "批量提取结果" / "n7.txt"], "7=" + std::string(kJiaYiGbk) + "\r\n");
}

TEST_F(BatchTest, CaptionAndQuestionNameTheFileAndTheFolder) {
  EXPECT_EQ(BatchProgressCaption(2, 5, dir_ / "甲.txt"), "总 5 个文件，正处理第 2 个文件：甲.txt");
  EXPECT_EQ(BatchDoneQuestion(BatchKind::kReplace, "/d/批量替换结果"),
            "批量替换完毕！文件输出在这个文件夹 >> \r\n/d/批量替换结果\r\n\r\n是否立即打开？");
}

// One filter case; expected names are sorted and give only the file name.
struct ListingCase {
  std::string_view what;
  std::string_view filter;
  bool whole_name;
  std::vector<std::string> expected;
};

TEST(FolderListingTest, FilterRules) {
  const fs::path dir = fs::temp_directory_path() / ("rexolo-list-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // A folder named sub.txt with a file inside shows that folders are never listed and the listing
  // does not recurse.
  fs::create_directories(dir / "sub.txt");
  for (const char* name : {"a.txt", "B.TXT", "ba.txt.bak", "c.tat", "说明.txt", "noext"}) {
    WriteBytes(dir / name, "x");
  }
  WriteBytes(dir / "sub.txt" / "inner.txt", "x");
  // Without whole_name the filter may match anywhere in the name (ba.txt.bak matches "a*.txt");
  // with it, the whole name must match. Both ignore case.
  const ListingCase cases[] = {
      {"extension ignores case on both sides", "*.TXT", false, {"B.TXT", "a.txt", "说明.txt"}},
      {"unanchored pattern", "a*.txt", false, {"a.txt", "ba.txt.bak"}},
      {"question mark is a wildcard",
       "*.t?t",
       false,
       {"B.TXT", "a.txt", "ba.txt.bak", "c.tat", "说明.txt"}},
      {"empty lists all files",
       "",
       false,
       {"B.TXT", "a.txt", "ba.txt.bak", "c.tat", "noext", "说明.txt"}},
      {"star dot star lists all",
       "*.*",
       false,
       {"B.TXT", "a.txt", "ba.txt.bak", "c.tat", "noext", "说明.txt"}},
      {"whole name is anchored", "a*.txt", true, {"a.txt"}},
      {"whole name ignores case", "b.txt", true, {"B.TXT"}},
      {"whole name question mark", "?.t?t", true, {"B.TXT", "a.txt", "c.tat"}},
      {"whole name Chinese", "说*", true, {"说明.txt"}},
      {"whole name empty lists all",
       "",
       true,
       {"B.TXT", "a.txt", "ba.txt.bak", "c.tat", "noext", "说明.txt"}},
  };
  for (const ListingCase& c : cases) {
    std::vector<std::string> names;
    for (const fs::path& p : ListFolderFiles(dir, c.filter, c.whole_name)) {
      names.push_back(PathToUtf8(p.filename()));
    }
    EXPECT_EQ(names, c.expected) << c.what;
  }
  // A missing folder gives an empty list instead of failing.
  EXPECT_TRUE(ListFolderFiles(dir / "missing", "*.txt", false).empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brenvo
