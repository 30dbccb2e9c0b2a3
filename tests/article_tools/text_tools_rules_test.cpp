// The rules of the pinyin, script, file viewer and debug executor windows.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "article_tools/debug_columns.h"
#include "article_tools/file_viewer.h"
#include "article_tools/pinyin_text.h"
#include "article_tools/script_text.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "regex_assistant/preview.h"
#include "support/temp_dir_test.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

TEST(TextToPinyinTest, CaseAndLetterRules) {
  struct Case {
    std::string text;
    PinyinOptions options;
    std::string result;
  };
  // PinyinOptions is filled positionally, the case rule first.
  PinyinOptions lower{PinyinCase::kLower};
  PinyinOptions first{PinyinCase::kFirstOfText};
  PinyinOptions each{PinyinCase::kEachCapitalised};
  PinyinOptions initials{PinyinCase::kUpper, true};
  PinyinOptions letters{PinyinCase::kLower, false, true};
  PinyinOptions letters_spaces{PinyinCase::kLower, false, true, true, true};
  // Converted text ends each line with CR LF, an LF inside included; "ab中" gets a space before the
  // syllable; clearing non-letters drops spaces, punctuation and line ends unless the later
  // options keep spaces and breaks, as "中国\n人" shows; an empty text gives nothing, not even a line
  // end.
  const std::vector<Case> cases = {
      {"中国abc", lower, "zhong guo abc\r\n"},
      {"中国abc", first, "Zhong guo abc\r\n"},
      {"中国abc", each, "Zhong Guo abc\r\n"},
      {"中国abc", initials, "Z G abc\r\n"},
      {"ab中", lower, "ab zhong\r\n"},
      {"中国, abc", letters, "zhongguoabc"},
      {"中国\n人", letters_spaces, "zhong guo\r\nren\r\n"},
      // Only the first converted character of the whole text is capitalised.
      {"中\n国", first, "Zhong\r\nguo\r\n"},
      {"", lower, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToPinyin(c.text, c.options), c.result) << c.text;
}

TEST(TextToPinyinTest, CharacterOutsideTheTableIsCopied) {
  // 㐀 (U+3400) is outside GB2312's character area.
  EXPECT_EQ(TextToPinyin("㐀中", {PinyinCase::kLower}), "㐀 zhong\r\n");
}

class ScriptFilesTest : public TempDirTest {};

TEST_F(ScriptFilesTest, TextsAndFiles) {
  EXPECT_EQ(ConvertScriptText(ScriptMode::kSimplifiedToTraditional, "汉字"), "漢字");
  EXPECT_EQ(ConvertScriptText(ScriptMode::kTraditionalToSimplified, "漢字"), "汉字");
  // A Big5 mode keeps text in a box or a library.
  EXPECT_EQ(ConvertScriptText(ScriptMode::kSimplifiedToBig5, "汉字"), "漢字");

  std::ofstream(File("a.txt"), std::ios::binary) << ToAnsiBytes("汉字");
  std::ofstream(File("b.txt"), std::ios::binary) << ToAnsiBytes("汉字");
  StopFlag stop;
  // In Big5 mode the file is written as Big5 bytes, the same bytes GbkToBig5 gives for the
  // traditional text.
  FileRunReport report = ConvertScriptFiles({File("a.txt")}, ScriptMode::kSimplifiedToBig5, stop);
  EXPECT_EQ(report.done, 1u);
  EXPECT_EQ(ReadFileBytes(File("a.txt")), GbkToBig5("漢字").bytes);  // Big5 bytes on disk
  // The missing file is listed and not counted in done, while b.txt in the same run is still
  // converted.
  report = ConvertScriptFiles({File("b.txt"), File("none.txt")},
                              ScriptMode::kSimplifiedToTraditional, stop);
  EXPECT_EQ(report.done, 1u);
  EXPECT_EQ(report.unreadable.size(), 1u);
  EXPECT_EQ(ReadFileBytes(File("b.txt")), ToAnsiBytes("漢字"));
}

// "转换到 >> 外部文件.." over every kind of file: text is converted in its own encoding, every
// other byte kept; the rest is untouched and listed.
TEST_F(ScriptFilesTest, TableOfFilesRightByteForByteOrUntouchedAndListed) {
  const auto cases = testing_support::TextFileCases();
  const auto files = testing_support::WriteTextFileCases(dir_, cases);
  StopFlag stop;
  const FileRunReport report =
      ConvertScriptFiles(files, ScriptMode::kSimplifiedToTraditional, stop);
  std::vector<std::filesystem::path> refused;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // Text files must come back as the traditional form of their content in their own encoding;
    // others byte for byte as written.
    EXPECT_EQ(ReadFileBytes(files[i]), c.text ? c.encode(ToTraditional(c.content)) : c.bytes)
        << c.name;
    if (!c.text) refused.push_back(files[i]);
  }
  EXPECT_EQ(report.UnreadablePaths(), refused);
  EXPECT_NE(ReadFileBytes(files[0]), cases[0].bytes);  // 简体 became 繁體 somewhere
}

class FileViewerTest : public TempDirTest {
 protected:
  void Make(std::string_view name, std::string_view text = "x") {
    std::ofstream(File(name), std::ios::binary) << text;
  }
};

TEST_F(FileViewerTest, ListsByFilterAndCount) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.htm"}) Make(name);
  // A folder whose name matches the filter must not be listed as a file.
  std::filesystem::create_directory(File("sub.txt"));
  // Counts of 0 and 1 both give all three matches here, while 2 stops after two; an empty filter
  // lists all four files but still not the folder.
  EXPECT_EQ(ListViewerFiles(dir_, "*.txt", 1),
            (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(ListViewerFiles(dir_, "*.txt", 0).size(), 3u);
  EXPECT_EQ(ListViewerFiles(dir_, "*.txt", 2), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ListViewerFiles(dir_, "", 1000).size(), 4u);
  EXPECT_EQ(NameWithoutExtension("a.b.txt"), "a.b");
  EXPECT_EQ(NameWithoutExtension("noext"), "noext");
}

// Text files show their text in any encoding; any other file shows why it is not shown.
TEST_F(FileViewerTest, ShowsTextOrWhyNotAndNeverThroughALinkOut) {
  for (const testing_support::TextFileCase& c : testing_support::TextFileCases()) {
    // Each case's bytes are written under its name, then read back through the viewer.
    Make(c.name, c.bytes);
    const Result<std::string> text = ViewerFileText(dir_, c.name);
    if (c.text) {
      ASSERT_TRUE(text) << c.name;
      EXPECT_EQ(*text, c.content) << c.name;
    } else {
      ASSERT_FALSE(text) << c.name;
      // rfind at position 0 checks that the message begins with the fixed prefix.
      EXPECT_EQ(text.error().message.rfind("无法显示该文件：", 0), 0u) << text.error().message;
    }
  }
  std::filesystem::create_directory(File("out"));
  std::filesystem::create_directory(File("in"));
  std::ofstream(File("out/secret.txt")) << "secret";
  // The link sits in "in" but points into "out"; reading through it is refused, as is a name that
  // climbs out with "..".
  std::filesystem::create_symlink(File("out/secret.txt"), File("in/link.txt"));
  EXPECT_FALSE(ViewerFileText(File("in"), "link.txt"));
  EXPECT_FALSE(ViewerFile(File("in"), "../out/secret.txt"));
}

TEST_F(FileViewerTest, RenameAndDeleteRefusals) {
  Make("a.txt", "A");
  Make("b.txt", "B");
  struct Refusal {
    std::string name, new_name;
  };
  const std::vector<Refusal> refusals = {
      {"a.txt", "b.txt"},     // never over another file
      {"a.txt", "../a.txt"},  // never out of the folder
      {"a.txt", ""},         {"a.txt", ".."}, {"none.txt", "c.txt"}, {"../a.txt", "c.txt"},
  };
  // Every refusal gives the same message whatever the reason: a taken name, a way out of the
  // folder, an empty name, "..", a missing source or a source outside.
  for (const Refusal& r : refusals) {
    const Status status = RenameViewerFile(dir_, r.name, r.new_name);
    ASSERT_FALSE(status.ok()) << r.name << " -> " << r.new_name;
    EXPECT_EQ(status.error().message, kRenameFailedMessage);
  }
  // The refused rename onto b.txt left its text as it was.
  EXPECT_EQ(ReadFileBytes(File("b.txt")), "B");
  ASSERT_TRUE(RenameViewerFile(dir_, "a.txt", "新名.txt").ok());
  EXPECT_EQ(ReadFileBytes(File("新名.txt")), "A");

  // Missing, outside, empty and "." names are refused alike.
  for (const char* name : {"none.txt", "../b.txt", "", "."}) {
    const Status status = DeleteViewerFile(dir_, name);
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_EQ(status.error().message, kDeleteFailedMessage);
  }
  // A link is removed itself, never what it leads to.
  std::filesystem::create_symlink(File("b.txt"), File("link.txt"));
  ASSERT_TRUE(DeleteViewerFile(dir_, "link.txt").ok());
  // The link's target still holds "B".
  EXPECT_EQ(ReadFileBytes(File("b.txt")), "B");
  ASSERT_TRUE(DeleteViewerFile(dir_, "b.txt").ok());
  EXPECT_FALSE(std::filesystem::exists(File("b.txt")));
}

TEST(DebugColumnsTest, CaptionAndCopy) {
  // With no match the caption says so instead of giving zero counts.
  EXPECT_EQ(DebugResultCaption(0, 0), "搜索结果 - 完全没有匹配项目");
  EXPECT_EQ(DebugResultCaption(3, 1), "搜索结果 - 匹配数量:3,子匹配数量:1");
  const ExtractionPreview preview =
      RunExtractionPreview("(\\w)(\\d)", RegexFlags{}, "a1 b2 c3 d4 e5 f6 g7 h8 i9 j0");
  // "(\\w)(\\d)" matches each of the ten letter-digit pairs once, one row each.
  ASSERT_EQ(preview.RowCount(), 10u);
  // In the template #1 is the row number, #2 the whole match, #3 and #4 the groups, and a # with
  // no digit stays: row 1 gives "1:a1=a1#". Rows are joined with CR LF.
  const std::string copied = CopyDebugColumns(preview, "#1:#2=#3#4#");
  EXPECT_TRUE(copied.starts_with("1:a1=a1#\r\n2:b2=b2#")) << copied;
  EXPECT_TRUE(copied.ends_with("10:j0=j0#")) << copied;
  // #40 names no column: #4 then "0".
  EXPECT_EQ(CopyDebugColumns(RunExtractionPreview("(x)(y)", RegexFlags{}, "xy"), "#40#2"), "y0xy");
}

}  // namespace
}  // namespace brenvo
