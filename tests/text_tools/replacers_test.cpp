/*
 * Tests the replacers. It covers filling phrase templates with a keyword and its percent-encoded
 * forms, the named template list kept in settings, and TextReplacer on text under literal and
 * regex options. It also covers the runs that apply a replacer to files on disk and to the records
 * of a template library. File tests write raw bytes into a temporary folder, run ReplaceInFiles,
 * then read the bytes back and check the report's count and its unreadable and unwritable lists.
 * Full-disk cases run inside a small mounted disk, and they are skipped where no such disk can be
 * mounted.
 */
#include "text_tools/replacers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "encoding/text_encoding.h"

#include "library/declaration.h"
#include "support/temp_dir_test.h"
#include "support/small_disk.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;

TEST(FillPhraseTemplateTest, PlaceholdersAndEmptyLines) {
  // <关键词> inserts the keyword as it is, and <U8关键词> inserts its UTF-8 bytes percent-encoded: 中 has
  // three UTF-8 bytes, so it gives three %XX groups.
  EXPECT_EQ(FillPhraseTemplate("<关键词>,<U8关键词>", "中"), "中,%E4%B8%AD");
  // <U关键词> encodes the same character as two bytes, so it gives two %XX groups.
  EXPECT_EQ(FillPhraseTemplate("<U关键词>", "中"), "%D6%D0");
  StopFlag stop;
  // The blank keyword line is skipped, so two keywords give two filled lines.
  EXPECT_EQ(FillPhraseTemplates("甲\r\n\r\n乙\r\n", "[<关键词>]\r\n", stop), "[甲]\r\n[乙]\r\n");
}

TEST(NamedTemplatesTest, AddRemoveUpdateAndSettings) {
  NamedTemplates named;
  // With no template selected, both calls report failure instead of acting.
  EXPECT_FALSE(named.RemoveSelected());
  EXPECT_FALSE(named.UpdateSelected("x", "y"));
  named.Add("", "一\r\n二");
  named.Add("链接", "<a>");
  named.Add("", "三");
  // An unnamed template is named 模板 plus its 1-based place in the list, and Add selects the
  // template just added.
  EXPECT_EQ(named.List()[2].name, "模板3");
  EXPECT_EQ(named.Selected(), 2);
  named.Select(1);
  ASSERT_TRUE(named.RemoveSelected());
  // Removing a template moves the selection to the entry before it; removing the first keeps index
  // 0, which now holds what was second.
  EXPECT_EQ(named.Selected(), 0);  // the one before
  ASSERT_TRUE(named.RemoveSelected());
  EXPECT_EQ(named.Selected(), 0);  // the first, when the first went
  EXPECT_EQ(named.SelectedTemplate()->text, "三");
  ASSERT_TRUE(named.UpdateSelected("新", "四\r\n五"));

  TempFolder folder;
  SettingsStore store;
  ASSERT_TRUE(store.Open(folder.path() / "t.ini"));
  store.SelectSection("词组对应替换器");
  named.Save(store);
  NamedTemplates loaded;
  loaded.Load(store);
  EXPECT_EQ(loaded.List(), named.List());
  EXPECT_EQ(loaded.Selected(), 0);
  // Multi-line text is stored on one settings line, with each line break written as ┊*┊, in the
  // system code page.
  EXPECT_NE(store.Bytes().find(ToAnsiBytes("四┊*┊五")), std::string::npos);
}

// One table row: a name used in failure output, the options, the input text and the expected
// result.
struct ReplaceCase {
  const char* name;
  TextReplaceOptions options;
  const char* text;
  const char* expected;
};

TEST(TextReplacerTest, LiteralAndRegexCases) {
  // Read from the cases, the options are: find items and replacements (each split on |), regex,
  // ignore case, global and count. A count of 0 or below replaces every match, and 1 replaces each
  // item once. Items without a replacement are replaced by nothing, and an empty find item matches
  // nothing. Without global, a regex replaces only its first match.
  const ReplaceCase cases[] = {
      {"count per item", {"a|b", "x|y", false, false, false, 1}, "abab", "xyab"},
      {"short replacement list", {"a|b|c", "x", false, false, false, 0}, "abcabc", "xx"},
      {"all when 0", {"ab", "-", false, false, false, 0}, "ababab", "---"},
      {"case ignored", {"AB", "-", false, true, false, -1}, "abAbaB", "---"},
      {"case kept", {"AB", "-", false, false, false, 0}, "abAB", "ab-"},
      {"empty item finds nothing", {"|a", "x|y", false, false, false, 0}, "a", "y"},
      {"regex first only", {"(\\d)", "【$1】", true, false, false, 0}, "a1b2", "a【1】b2"},
      {"regex global", {"(\\d)", "【$1】", true, false, true, 0}, "a1b2", "a【1】b【2】"},
      {"regex ignore case", {"x", "y", true, true, true, 0}, "xX", "yy"},
      {"invalid regex keeps the text", {"(", "y", true, false, true, 0}, "a(b", "a(b"},
  };
  for (const ReplaceCase& c : cases) {
    TextReplacer replacer(c.options);
    EXPECT_EQ(replacer.Apply(c.text), c.expected) << c.name;
  }
  // Why the pattern cannot be used, and where, as the regex workbench says it.
  TextReplacer invalid({"(秋天", "", true, false, false, 0});
  EXPECT_EQ(invalid.PatternError(), "表达式有误：缺少右括号 )（位置 3）");
  TextReplacer deeper({"(\\d{3,4}-(\\d{7,8})", "", true, false, true, 0});
  EXPECT_EQ(deeper.PatternError(), "表达式有误：缺少右括号 )（位置 18）");
  // In literal mode nothing is parsed as a pattern, so "(" has no error.
  EXPECT_EQ(TextReplacer({"(", "", false, false, false, 0}).PatternError(), std::nullopt);
}

class ReplaceFilesTest : public TempDirTest {
 protected:
  // The bytes are written in binary mode, so the file holds exactly the given bytes with no
  // newline translation.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) {
    const auto path = File(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
};

TEST_F(ReplaceFilesTest, EachFileKeepsItsEncodingAndFailuresAreListed) {
  const auto gbk = Write("gbk.txt",
                         "\xBA\xBA\xD7\xD6"
                         "a\xBA\xBA\xD7\xD6");  // 汉字a汉字
  const auto utf8 = Write("utf8.txt",
                          "\xE6\xB1\x89\xE5\xAD\x97"
                          "b");
  const auto marked = Write("marked.txt", "\xEF\xBB\xBF\xE6\xB1\x89\xE5\xAD\x97");
  // A UTF-16 file with its leading mark; the replacement must come back in the same form and keep
  // the mark.
  const auto utf16 = Write("utf16.txt", std::string("\xFF\xFE\x49\x6C\x57\x5B", 6));
  const auto same = Write("same.txt", "nothing here");
  // A zero byte makes this file count as not text, so it must be listed as unreadable and left
  // byte for byte as it was.
  const auto binary = Write("binary.dat", std::string("\xBA\xBA\xD7\xD6\0x", 6));
  const auto missing = File("missing.txt");
  // A file whose folder takes no new files: its replacement cannot be written.
  const auto unwritable = File("proc-link.txt");
  // Reading through this link succeeds, so the failure falls on writing the result, and the path
  // lands in the unwritable list rather than the unreadable one.
  std::filesystem::create_symlink("/proc/self/comm", unwritable);

  TextReplacer replacer({"汉字|_", "文|-", false, false, false, 0});
  StopFlag stop;
  std::vector<std::size_t> numbers;
  const std::vector<std::filesystem::path> files = {gbk,  utf8,   marked,  utf16,
                                                    same, binary, missing, unwritable};
  const FileRunReport report = ReplaceInFiles(
      files, replacer, stop, [&](std::size_t n, std::size_t) { numbers.push_back(n); });
  EXPECT_EQ(ReadFileBytes(gbk),
            "\xCE\xC4"
            "a\xCE\xC4");
  EXPECT_EQ(ReadFileBytes(utf8),
            "\xE6\x96\x87"
            "b");
  EXPECT_EQ(ReadFileBytes(marked), "\xEF\xBB\xBF\xE6\x96\x87");
  EXPECT_EQ(ReadFileBytes(utf16), std::string("\xFF\xFE\x87\x65", 4));
  EXPECT_EQ(ReadFileBytes(same), "nothing here");
  EXPECT_EQ(ReadFileBytes(binary), std::string("\xBA\xBA\xD7\xD6\0x", 6));
  // Five files are done: the four encoded files and same.txt, so a file with no match still counts
  // as done.
  EXPECT_EQ(report.done, 5u);
  EXPECT_EQ(report.UnreadablePaths(), (std::vector<std::filesystem::path>{binary, missing}));
  EXPECT_EQ(report.UnwritablePaths(), (std::vector<std::filesystem::path>{unwritable}));
  EXPECT_EQ(numbers.size(), files.size());
  const std::string message = FileRunMessage("批量替换完成", report);
  EXPECT_NE(message.find("missing.txt"), std::string::npos);
  EXPECT_NE(message.find("proc-link.txt"), std::string::npos);
}

// "外部文本文件.." over every kind of file: text replaced in its own encoding, every other
// byte kept; the rest untouched and listed.
TEST_F(ReplaceFilesTest, TableOfFilesRightByteForByteOrUntouchedAndListed) {
  // Each case has a name, its text content, a flag saying whether it is text, an encoder for text
  // cases, and raw bytes for the rest.
  const auto cases = testing_support::TextFileCases();
  const auto files = testing_support::WriteTextFileCases(dir_, cases);
  TextReplacer replacer({"行", "列", false, false, false, 0});
  StopFlag stop;
  const FileRunReport report = ReplaceInFiles(files, replacer, stop);
  std::vector<std::filesystem::path> refused;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    std::string expected = c.content;
    // The expected bytes come from replacing 行 (3 UTF-8 bytes) in the content and then encoding
    // it. Non-text cases must keep their bytes and be listed as unreadable, in table order.
    for (std::size_t at = expected.find("行"); at != std::string::npos; at = expected.find("行")) {
      expected.replace(at, 3, "列");
    }
    EXPECT_EQ(ReadFileBytes(files[i]), c.text ? c.encode(expected) : c.bytes) << c.name;
    if (!c.text) refused.push_back(files[i]);
  }
  EXPECT_EQ(report.UnreadablePaths(), refused);
  EXPECT_EQ(report.done, cases.size() - refused.size());
}

// On a full disk the run says why once and stops at the first file, leaving every file whole.
TEST_F(ReplaceFilesTest, AFullDiskEndsTheRunWithItsCause) {
  const std::filesystem::path disk = File("小盘");
  const std::filesystem::path result = File("结果.txt");
  // The body runs on a 64 KiB disk, and its findings go to a file outside that disk, because only
  // an exit code comes back from RunOnSmallDisk.
  const std::optional<int> exit = testing_support::RunOnSmallDisk(disk, 64 * 1024, [&] {
    const std::string text(8000, 'a');
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 4; ++i) {
      files.push_back(disk / (std::to_string(i) + ".txt"));
      std::ofstream(files.back(), std::ios::binary) << text;
    }
    {
      std::ofstream filler(disk / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      // The disk is filled until a write or flush fails, so the first replacement has no room to
      // be written.
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    TextReplacer replacer({"a", "b", false, false, false, 0});
    StopFlag stop;
    const FileRunReport report = ReplaceInFiles(files, replacer, stop);
    bool whole = true;
    for (const auto& file : files) whole = whole && ReadFileBytes(file) == text;
    std::ofstream(result, std::ios::binary)
        << report.unwritable.size() << " " << whole << " " << report.ended_by << "\n"
        << FileRunMessage("批量替换完成", report);
    return 0;
  });
  if (!exit) GTEST_SKIP() << "no small disk can be mounted here";
  ASSERT_EQ(exit, 0);
  std::ifstream in(result, std::ios::binary);
  std::size_t unwritable = 0;
  bool whole = false;
  std::string ended_by;
  in >> unwritable >> whole >> ended_by;
  // Exactly one file is unwritable, every file keeps its original text, and ended_by carries the
  // full-disk reason.
  EXPECT_EQ(unwritable, 1u);
  EXPECT_TRUE(whole);
  EXPECT_EQ(ended_by, "磁盘空间不足");
}

TEST_F(ReplaceFilesTest, AStopLeavesTheRestUntouched) {
  const auto first = Write("1.txt", "aa");
  const auto second = Write("2.txt", "aa");
  TextReplacer replacer({"a", "b", false, false, false, 0});
  StopFlag stop;
  const FileRunReport report =
      ReplaceInFiles({first, second}, replacer, stop, [&](std::size_t n, std::size_t) {
        // The stop is set after the first file's progress call, so the stop is checked between
        // files.
        if (n == 1) stop.Set();
      });
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(ReadFileBytes(first), "bb");  // the file being replaced is finished whole
  EXPECT_EQ(ReadFileBytes(second), "aa");
}

class LibraryReplaceTest : public TempDirTest {};

TEST_F(LibraryReplaceTest, ChangedRecordsAreWrittenInOneBatchAndOthersNot) {
  // Records keep a name in field 1 and their text in field 2. DeleteRecord acts on the current
  // record, which is the last one added.
  LibraryStore store;
  ASSERT_TRUE(store.SetDirectory(dir_));
  ASSERT_TRUE(store.CreateLibrary("库", kTemplateDeclaration));
  ASSERT_TRUE(store.OpenLibrary("库"));
  const std::vector<std::pair<std::string, std::string>> records = {
      {"一", "红花"}, {"二", "绿叶"}, {"三", ""}, {"四", "红红"}, {"五", "红"}};
  for (const auto& [name, text] : records) {
    ASSERT_TRUE(store.AddBlankRecord());
    ASSERT_TRUE(store.WriteField(1, name));
    ASSERT_TRUE(store.WriteField(2, text));
  }
  ASSERT_TRUE(store.DeleteRecord());  // "五" is marked deleted

  const auto contents = ReadLibraryContents(store, "库");
  ASSERT_TRUE(contents.has_value());
  // Three records are read: 红花, 绿叶 and 红红.
  ASSERT_EQ(contents->size(), 3u);  // the empty and the deleted ones are not read
  TextReplacer replacer({"红", "白", false, false, false, 0});
  StopFlag stop;
  // Cancelled (stopped) before writing: nothing changes.
  StopFlag stopped;
  stopped.Set();
  // A flag that is already set makes ReplacedContents return nothing.
  EXPECT_TRUE(ReplacedContents(*contents, replacer, stopped).empty());
  const auto changed = ReplacedContents(*contents, replacer, stop);
  ASSERT_EQ(changed.size(), 2u);  // "绿叶" would not change and is not written
  ASSERT_TRUE(WriteLibraryContents(store, "库", changed).ok());

  std::vector<std::string> texts;
  ASSERT_TRUE(store.OpenLibrary("库"));
  for (std::size_t n = 1; n <= store.RecordCount(); ++n) {
    ASSERT_TRUE(store.GoToRecord(n));
    texts.push_back(store.ReadText(2));
  }
  // Only the two changed records differ; the empty record and the deleted 红 are left as they were.
  EXPECT_EQ(texts, (std::vector<std::string>{"白花", "绿叶", "", "白白", "红"}));
  EXPECT_FALSE(ReadLibraryContents(store, "无此库").has_value());
}

// A library on a full disk: the reason of the write that failed is the one given (not a later
// "no batch"), in Chinese, and nothing is written.
TEST_F(LibraryReplaceTest, AFullDiskGivesTheWritesOwnReason) {
  const std::filesystem::path disk = File("小盘");
  const std::filesystem::path result = File("结果.txt");
  const std::optional<int> exit = testing_support::RunOnSmallDisk(disk, 256 * 1024, [&] {
    LibraryStore store;
    if (!store.SetDirectory(disk) || !store.CreateLibrary("库", kTemplateDeclaration) ||
        !store.OpenLibrary("库") || !store.AddBlankRecord() || !store.WriteField(2, "红")) {
      return 1;
    }
    // A RecordContent pairs a record's bookmark with its new text. A 1 MiB text cannot fit on a
    // 256 KiB disk.
    std::vector<RecordContent> changed = {{store.CurrentBookmark(), std::string(1 << 20, 'x')}};
    const Status written = WriteLibraryContents(store, "库", changed);
    std::ofstream(result, std::ios::binary)
        << (written.ok() ? std::string("ok") : written.error().message) << "\n"
        << (store.OpenLibrary("库") && store.GoToRecord(1) ? store.ReadText(2) : "?");
    return 0;
  });
  if (!exit) GTEST_SKIP() << "no small disk can be mounted here";
  ASSERT_EQ(exit, 0);
  std::ifstream in(result, std::ios::binary);
  std::string reason;
  std::string text;
  std::getline(in, reason);
  std::getline(in, text);
  EXPECT_NE(reason.find("磁盘空间不足"), std::string::npos) << reason;
  EXPECT_EQ(reason.find("no batch"), std::string::npos) << reason;
  // The record still reads 红, so the failed batch wrote nothing.
  EXPECT_EQ(text, "红");
}

}  // namespace
}  // namespace brenvo
