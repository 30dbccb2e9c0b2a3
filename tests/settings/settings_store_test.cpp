/*
 * Tests SettingsStore, which keeps a settings file's bytes in a buffer and stores names and text
 * as GBK in the file, converting them back on reads. SelectSection sets the section that later
 * Read and Write calls use, and after each change the file matches the buffer. The cases check the
 * exact on-disk layout, folding of line breaks in keys and values, and parsing of numbers and
 * booleans. They also check that the other bytes of odd files survive writes, that no temporary
 * file is left behind, and that a store whose file cannot be opened still works in memory.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "support/temp_dir_test.h"
#include "settings/window_placement.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public testing_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = File("Brenvo配置.ini");
  }

  // Returns "<missing>" when the file cannot be read; that text equals no expected content, so an
  // absent file fails the comparison.
  std::string FileBytes() const { return ReadFileBytes(path_).value_or("<missing>"); }
  // Binary mode writes CR LF and raw GBK bytes exactly as given.
  void PutFile(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

  fs::path path_;
};

// GBK bytes of the texts used below.
const std::string kGbkSection = "\xC9\xFA\xB3\xC9\xC3\xE6\xB0\xE5";   // 生成面板
const std::string kGbkSaveDir = "\xB1\xA3\xB4\xE6\xC4\xBF\xC2\xBC";   // 保存目录
const std::string kGbkLimit = "\xC9\xFA\xB3\xC9\xC9\xCF\xCF\xDE";     // 生成上限
const std::string kGbkOriginal = "\xD4\xAD\xB4\xB4\xCE\xC4\xD5\xC2";  // 原创文章

TEST_F(SettingsStoreTest, WritesGbkWithTheExactLayout) {
  SettingsStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SelectSection("生成面板");
  EXPECT_TRUE(store.WriteText("保存目录", "C:\\原创文章\\"));
  EXPECT_TRUE(store.WriteText("生成上限", "100"));
  // The second key written stands above the first because new keys go directly below the header.
  // Both the buffer and the file hold the GBK form.
  const std::string expected = "[" + kGbkSection + "]\r\n" + kGbkLimit + "=100\r\n" + kGbkSaveDir +
                               "=C:\\" + kGbkOriginal + "\\";
  EXPECT_EQ(store.Bytes(), expected);
  EXPECT_EQ(FileBytes(), expected);

  SettingsStore reopened;
  ASSERT_TRUE(reopened.Open(path_));
  reopened.SelectSection("生成面板");
  EXPECT_EQ(reopened.ReadText("保存目录", ""), "C:\\原创文章\\");
  EXPECT_EQ(reopened.ReadNumber("生成上限", 0), 100);
}

TEST_F(SettingsStoreTest, FoldsLineBreaksOntoOneLine) {
  SettingsStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SelectSection("s");
  ASSERT_TRUE(store.WriteText("k", "a\r\nb\nc\rd"));
  // "┊*┊" is A9 AE 2A A9 AE in GBK. A lone LF or CR would end the value's line on disk, so
  // it is folded as well and reads back as CR LF.
  const std::string folded = "\xA9\xAE*\xA9\xAE";
  EXPECT_EQ(FileBytes(), "[s]\r\nk=a" + folded + "b" + folded + "c" + folded + "d");
  EXPECT_EQ(store.ReadText("k", ""), "a\r\nb\r\nc\r\nd");
  // Writing another key rewrites the buffer; the folded value must still read back. A default is
  // returned unchanged even when it holds a line break.
  ASSERT_TRUE(store.WriteText("j", "after"));
  EXPECT_EQ(store.ReadText("k", ""), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(store.ReadText("missing", "x\r\ny"), "x\r\ny");
}

// A check box with a two-line caption is stored under that caption, line break and all: the
// key stays on one line and is found again after a restart, and writing it twice leaves one
// entry.
TEST_F(SettingsStoreTest, KeysWithLineBreaksStayOnOneLine) {
  const std::string key = "多库独立导入。\r\n否则仅将单个库的记录导入到当前库";
  {
    SettingsStore store;
    ASSERT_TRUE(store.Open(path_));
    store.SelectSection("s");
    ASSERT_TRUE(store.WriteText(key, "假"));
    ASSERT_TRUE(store.WriteText(key, "真"));
    ASSERT_TRUE(store.WriteText("after", "1"));
  }
  const std::string bytes = FileBytes();
  // Counts LF bytes: a key written unfolded, or a second entry for the same key, would add more.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2) << "three lines: header and two keys";
  SettingsStore reopened;
  ASSERT_TRUE(reopened.Open(path_));
  reopened.SelectSection("s");
  EXPECT_EQ(reopened.ReadText(key, ""), "真");
  EXPECT_EQ(reopened.ReadText("after", ""), "1");
}

TEST_F(SettingsStoreTest, AFileSavedWithLfLineEndsKeepsEveryOtherByte) {
  // A settings file as a Linux editor saves it: LF line ends, a blank line, a last line end.
  const std::string lf_file = "[" + kGbkSection + "]\n" + kGbkSaveDir + "=/home/u/" + kGbkOriginal +
                              "/\n" + kGbkLimit + "=100\n\n[x]\nk=1\n";
  PutFile(lf_file);
  SettingsStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SelectSection("生成面板");
  EXPECT_EQ(store.ReadText("保存目录", ""), "/home/u/原创文章/");
  ASSERT_TRUE(store.WriteText("生成上限", "5"));
  std::string expected = lf_file;
  // Only the bytes of the rewritten value change. "=100" becomes "=5", while the LF ends, the
  // blank line and the final line end all stay.
  expected.replace(expected.find("=100"), 4, "=5");
  EXPECT_EQ(FileBytes(), expected);

  SettingsStore reopened;
  ASSERT_TRUE(reopened.Open(path_));
  reopened.SelectSection("生成面板");
  EXPECT_EQ(reopened.ReadNumber("生成上限", 0), 5);
  reopened.SelectSection("x");
  EXPECT_EQ(reopened.ReadText("k", ""), "1");
}

TEST_F(SettingsStoreTest, ReadsTextNumbersAndBooleans) {
  PutFile(
      "[s]\r\nempty=\r\nt=\xD5\xE6\r\nf=\xBC\xD9\r\none=1\r\ntrue=true\r\n"
      "n=-42\r\nfrac=7.9\r\nword=abc\r\nlead=12abc\r\nspaced= 5 ");
  SettingsStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SelectSection("s");
  EXPECT_EQ(store.ReadText("empty", "default"), "");
  EXPECT_EQ(store.ReadText("none", "default"), "default");
  struct BoolCase {
    std::string key;
    bool default_value;
    bool expected;
  };
  // Only the value under t reads as true and the one under f as false. "1" and "true" do not read
  // as true, and a missing key gives the default.
  for (const BoolCase& c : std::vector<BoolCase>{{"t", false, true},
                                                 {"f", true, false},
                                                 {"one", false, false},
                                                 {"true", false, false},
                                                 {"none", true, true},
                                                 {"none", false, false}}) {
    EXPECT_EQ(store.ReadBool(c.key, c.default_value), c.expected) << c.key;
  }
  struct NumberCase {
    std::string key;
    std::int64_t expected;
  };
  // "-42" reads as -42, "7.9" as 7 and " 5 " as 5. "abc", "12abc" and an empty value read as 0
  // rather than the default; only a missing key gives the default 99.
  for (const NumberCase& c : std::vector<NumberCase>{{"n", -42},
                                                     {"frac", 7},
                                                     {"word", 0},
                                                     {"lead", 0},
                                                     {"spaced", 5},
                                                     {"empty", 0},
                                                     {"none", 99}}) {
    EXPECT_EQ(store.ReadNumber(c.key, 99), c.expected) << c.key;
  }
  // Written booleans and numbers read back through the same parsers.
  store.WriteBool("b", true);
  store.WriteNumber("m", -3);
  EXPECT_TRUE(store.ReadBool("b", false));
  EXPECT_EQ(store.ReadNumber("m", 0), -3);
}

TEST_F(SettingsStoreTest, FileMatchesTheBufferAfterEveryOperation) {
  SettingsStore store;
  ASSERT_TRUE(store.Open(path_));
  const auto check = [&](const char* step) { EXPECT_EQ(FileBytes(), store.Bytes()) << step; };
  store.SelectSection("a");
  store.WriteText("k", "1");
  check("first write");
  store.WriteText("k", "22");
  check("rewrite");
  store.SelectSection("b");
  store.WriteBool("k", false);
  check("second section");
  // ReplaceContent with true appends the text and with false replaces the whole buffer. The
  // appended section is found by later reads, and both changes reach the file.
  store.ReplaceContent("\r\n[c]\r\nx=1", true);
  check("append");
  store.SelectSection("c");
  EXPECT_EQ(store.ReadText("x", ""), "1");
  store.ReplaceContent("", false);
  check("reset");
  EXPECT_EQ(store.Bytes(), "");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SettingsStoreTest, OpenCreatesAMissingFileAndNeverTruncates) {
  SettingsStore store;
  // Open on a missing file creates it empty; a second Open on an existing file keeps its bytes.
  ASSERT_TRUE(store.Open(path_));
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(FileBytes(), "");
  PutFile("[a]\r\nk=1");
  ASSERT_TRUE(store.Open(path_));
  EXPECT_EQ(FileBytes(), "[a]\r\nk=1");
}

TEST_F(SettingsStoreTest, AnUnopenableFileLeavesTheStoreWorkingInMemory) {
  struct Case {
    std::string name;
    fs::path path;
  };
  fs::create_directories(dir_ / "a_directory");
  // A path under a missing directory and a directory itself cannot be opened as a file. Open
  // reports false, yet writes and reads still go through the buffer.
  for (const Case& c : std::vector<Case>{{"missing directory", dir_ / "no" / "such.ini"},
                                         {"a directory", dir_ / "a_directory"}}) {
    SettingsStore store;
    EXPECT_FALSE(store.Open(c.path)) << c.name;
    store.SelectSection("s");
    EXPECT_TRUE(store.WriteText("k", "v")) << c.name;
    EXPECT_EQ(store.ReadText("k", ""), "v") << c.name;
  }
  // The failed Open created no parent directory and left the existing directory in place.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  EXPECT_TRUE(fs::is_directory(dir_ / "a_directory"));
}

TEST_F(SettingsStoreTest, MalformedFilesKeepTheirOtherBytesThroughWrites) {
  // Ten megabytes in one line, with no header or line end, tests a large buffer; since it has no
  // [s] section, the store appends one.
  const std::string huge_line(10 * 1024 * 1024, 'x');
  struct Case {
    std::string name;
    std::string content;
    std::string existing_key;  // in section "s", value "1"
  };
  const std::vector<Case> cases = {
      {"no sections", "k=0\r\nj=2", ""},
      {"duplicate sections", "[s]\r\nk=1\r\n[s]\r\nk=2", "k"},
      {"a key before any section", "k=0\r\n[s]\r\nk=1", "k"},
      {"lone CR and LF", "[s]\r\nk=1\rz\nq\r\n[t]\nx=1", "k"},
      {"invalid GBK bytes", "[s]\r\nbad=\x81\x20\xFF\x80\r\nk=1", "k"},
      {"10 MB of one line", huge_line, ""},
      {"a file ending in CR LF", "[s]\r\nk=1\r\n", "k"},
  };
  for (const Case& c : cases) {
    PutFile(c.content);
    {
      SettingsStore store;
      ASSERT_TRUE(store.Open(path_)) << c.name;
      store.SelectSection("s");
      // Cases with no existing [s] key are marked by an empty existing_key and skip the read.
      if (!c.existing_key.empty()) {
        EXPECT_EQ(store.ReadText(c.existing_key, ""), "1") << c.name;
      }
      store.WriteText("新", "值");
      store.SelectSection("新节");
      store.WriteText("k", "v");
    }
    const std::string after = FileBytes();
    // The new key went in right below the first "[s]" header (or a new section at the end);
    // every byte of the old file is still there in order.
    std::string without_new = after;
    // The new key's encoded line with the CR LF before it. Every [s] header in these contents ends
    // in CR LF or is appended by the store, so that line end is the one used.
    const std::string new_key = "\r\n\xD0\xC2=\xD6\xB5";
    const std::string new_section = "\r\n[\xD0\xC2\xBD\xDA]\r\nk=v";
    // The new section stands at the very end, so it is cut first; then the first occurrence of the
    // new key line is removed.
    ASSERT_EQ(without_new.substr(without_new.size() - new_section.size()), new_section) << c.name;
    without_new.resize(without_new.size() - new_section.size());
    const auto key_at = without_new.find(new_key);
    ASSERT_NE(key_at, std::string::npos) << c.name;
    without_new.erase(key_at, new_key.size());
    // Only the cases without an [s] header grow beyond the original, by the appended header.
    if (without_new.size() > c.content.size()) {
      // A section "[s]" was appended because the file had none.
      EXPECT_EQ(without_new, c.content + "\r\n[s]") << c.name;
    } else {
      EXPECT_EQ(without_new, c.content) << c.name;
    }
    SettingsStore reopened;
    ASSERT_TRUE(reopened.Open(path_));
    reopened.SelectSection("新节");
    EXPECT_EQ(reopened.ReadText("k", ""), "v") << c.name;
  }
}

TEST_F(SettingsStoreTest, PlacementKeepsTheRectangleOfAMaximisedWindow) {
  SettingsStore store;
  ASSERT_TRUE(store.Open(path_));
  const WindowPlacement normal{WindowState::kNormal, 10, 20, 800, 600};
  // With an empty name, SavePlacement uses the main window's section and leaves it selected, so
  // the width reads back directly.
  SavePlacement(store, "", normal);
  EXPECT_EQ(store.CurrentSection(), "主界面.尺寸");
  EXPECT_EQ(store.ReadNumber("宽度", 0), 800);

  const WindowPlacement current{WindowState::kNormal, 1, 2, 3, 4};
  WindowPlacement restored = RestorePlacement(store, "", current);
  EXPECT_EQ(restored.left, 10);
  EXPECT_EQ(restored.height, 600);

  // For a maximised window only the state is kept. Restoring then gives current's rectangle (width
  // 3, left 1) with the saved state.
  SavePlacement(store, "文章采集器", {WindowState::kMaximised, 0, 0, 5, 5});
  EXPECT_EQ(store.ReadText("宽度", "none"), "none");  // a maximised window stores no rectangle
  restored = RestorePlacement(store, "文章采集器", current);
  EXPECT_EQ(restored.state, WindowState::kMaximised);
  EXPECT_EQ(restored.width, 3);
  EXPECT_EQ(restored.left, 1);
}

}  // namespace
}  // namespace brenvo
