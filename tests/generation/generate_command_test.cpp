/*
 * Tests the generate command line against a home folder made for each test. That folder holds
 * template library 模板库1, with 甲 as 中【A】 and 乙 as 乙【A】, and element library 元素库1, where A expands
 * to 文. Run passes its arguments as argv to RunGenerateCommand with a fake generator and captures
 * standard output and errors in fresh streams each call. The tests check the exit status: 0 for a
 * finished run, 1 for a run or library that fails, and 2 for bad arguments. They also check the
 * messages and the bytes written to disk.
 */
#include "generation/generate_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "support/engine_fixture.h"
#include "generation_fixture.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing_support::FileBytes;

class GenerateCommandTest : public testing_support::TempDirTest {
 protected:
  // Both stores are closed after being filled, so the command opens the libraries from the home
  // folder by itself.
  void SetUp() override {
    TempDirTest::SetUp();
    home_ = Dir("home");
    LibraryStore templates, elements;
    ASSERT_FALSE(
        PrepareStore(templates, TemplateStoreDefinition(), PathFromUtf8(home_)).has_value());
    ASSERT_FALSE(PrepareStore(elements, ElementStoreDefinition(), PathFromUtf8(home_)).has_value());
    ASSERT_TRUE(AddTemplateRecord(templates, "模板库1", "甲", "中【A】"));
    ASSERT_TRUE(AddTemplateRecord(templates, "模板库1", "乙", "乙【A】"));
    ASSERT_TRUE(AddElementRecord(elements, "元素库1", testing_support::Blocks("A", "文")));
    templates.PurgeAndCloseAll();
    elements.PurgeAndCloseAll();
  }

  // The argv pointers point into args, which lives until RunGenerateCommand returns. The streams
  // are emptied first so that each check sees only this run's output.
  int Run(std::vector<std::string> args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    out_.str("");
    err_.str("");
    return RunGenerateCommand(static_cast<int>(argv.size()), argv.data(), generator_, out_, err_);
  }

  std::string home_;
  testing_support::FakeGenerator generator_;
  std::ostringstream out_, err_;
};

TEST_F(GenerateCommandTest, OneTemplateToASingleFileByteForByte) {
  const int status = Run({"--home", home_, "--template-library", "模板库1", "--template", "甲",
                          "--element-library", "元素库1", "--settings", "default", "--target",
                          "file", "--path", Dir("out/all.txt"), "--count", "3", "--seed", "1"});
  EXPECT_EQ(status, 0) << err_.str();
  // rfind at position 0 checks that the output starts with the success summary; the elapsed time
  // that follows varies.
  EXPECT_EQ(out_.str().rfind("成功生成 3 条。耗费 ", 0), 0u) << out_.str();
  // Three articles, each the same four bytes followed by CR LF.
  EXPECT_EQ(FileBytes(dir_ / "out/all.txt"),
            "\xD6\xD0\xCE\xC4\r\n\xD6\xD0\xCE\xC4\r\n"
            "\xD6\xD0\xCE\xC4\r\n");
}

// The panel is saved through SettingsStore, and its block closes the store before Run reads the
// file.
TEST_F(GenerateCommandTest, PanelAsSavedInTheSettingsFile) {
  {
    SettingsStore store;
    ASSERT_TRUE(store.Open(PathFromUtf8(home_) / PathFromUtf8(kVarimondSettingsFile)));
    store.SelectSection("生成面板");
    store.WriteText("保存目录", Dir("g/s*/a.htm"));
    store.WriteText("生成上限", "2");
    store.SelectSection("文章标题_特殊");
    store.WriteBool("生成到递变站群", true);
    store.WriteBool("字母递进（默认数字）", true);
  }
  // The library's two templates are drawn in turn; every element library is active.
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1"}), 0) << err_.str();
  // The s* folder with letter progression gives sA and sB, and the limit of 2 gives one file in
  // each. That is two 4-byte articles, 8 bytes in all.
  EXPECT_EQ(FileBytes(dir_ / "g/sA/a.htm").size() + FileBytes(dir_ / "g/sB/a.htm").size(), 8u);
  // The two templates are drawn in turn, so the two files differ.
  EXPECT_NE(FileBytes(dir_ / "g/sA/a.htm"), FileBytes(dir_ / "g/sB/a.htm"));
}

TEST_F(GenerateCommandTest, SavedPanelWithLfLineEndsOrUnreadableNeverFallsBackToDefaults) {
  const fs::path settings = PathFromUtf8(home_) / PathFromUtf8(kVarimondSettingsFile);
  // Saved by an editor with LF line ends: the saved folder and count are used.
  std::ofstream(settings, std::ios::binary)
      << "[\xC9\xFA\xB3\xC9\xC3\xE6\xB0\xE5]\n"                     // 生成面板
      << "\xB1\xA3\xB4\xE6\xC4\xBF\xC2\xBC=" << Dir("lf") << "/\n"  // 保存目录
      << "\xC9\xFA\xC9\xCF\xCF\xDE=2\n";                            // 生成上限
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1", "--template", "甲"}), 0)
      << err_.str();
  // The folder written with LF line ends is still found, so files appear under it.
  EXPECT_FALSE(testing_support::FileNames(dir_ / "lf").empty());

  // A file that holds bytes but no saved panel, or that cannot be read at all, stops the run.
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << "[x]\r\nk=1";
  // The file has bytes but no 生成面板 section, so the run stops with status 1 instead of using
  // defaults.
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1"}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("saved generation panel cannot be read"));
  fs::remove(settings);
  // A directory in place of the settings file cannot be read, and the error suggests passing
  // --settings default.
  fs::create_directory(settings);
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1"}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("--settings default"));
}

TEST_F(GenerateCommandTest, DirectoryTargetWithTitles) {
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1", "--template", "甲", "--settings",
                 "default", "--path", Dir("d"), "--count", "2", "--duplicates", "rename"}),
            0);
  // Both articles take the title 中文 from the template's first line. With rename the second gets 1
  // added to its name, and each gets the .htm extension.
  EXPECT_EQ(testing_support::FileNames(dir_ / "d"),
            (std::set<std::string>{"中文.htm", "中文1.htm"}));
}

TEST_F(GenerateCommandTest, BadArgumentsAndMissingLibraries) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--count", "3"}, 2, "--template-library is required"},
      {{"--template-library", "模板库1", "--target", "cloud"}, 2, "unknown target: cloud"},
      {{"--template-library", "模板库1", "--count", "many"}, 2, "--count needs a number"},
      {{"--bogus"}, 2, "unknown argument: --bogus"},
      {{"--template-library", "无此库"}, 1, "no template library named 无此库"},
      {{"--template-library", "模板库1", "--template", "无"}, 1, "no template named 无"},
      {{"--template-library", "模板库1", "--element-library", "无"},
       1,
       "no element library named 无"},
  };
  // Each case is copied so that --home can be put in front without changing the constant list.
  // Argument errors give status 2 and missing libraries give status 1.
  for (Case c : cases) {
    c.args.insert(c.args.begin(), {"--home", home_});
    EXPECT_EQ(Run(c.args), c.status) << c.error;
    EXPECT_THAT(err_.str(), HasSubstr(c.error));
  }
  // Asking for help is no error: the usage goes to standard output.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("usage: varimond generate"));
}

TEST_F(GenerateCommandTest, UsageDescriptionsStandInOneColumn) {
  // An option's description starts where the others' do.
  std::istringstream usage(GenerateCommandUsage());
  std::size_t column = 0;
  int options = 0;
  // Only lines starting with two spaces and -- are option rows. The description starts at the
  // first non-space after the first double space past column 2. Every row must match the column of
  // the first row.
  for (std::string line; std::getline(usage, line);) {
    if (line.rfind("  --", 0) != 0) continue;
    const std::size_t gap = line.find("  ", 2);
    if (gap == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(' ', gap);
    if (start > 32) continue;  // a row of several options
    if (column == 0) column = start;
    EXPECT_EQ(start, column) << line;
    ++options;
  }
  EXPECT_GE(options, 6);
}

TEST_F(GenerateCommandTest, ANewHomeGetsTheSameFirstLibrariesAsTheWindowGives) {
  const std::string home = Dir("new");
  // The status is ignored. The test only checks that a new home gets the first two libraries of
  // each store, named with the store's prefix plus 1 and 2.
  Run({"--home", home, "--template-library", "模板库1"});
  EXPECT_THAT(err_.str(), ::testing::Not(HasSubstr("no template library")));
  for (const StoreDefinition* definition :
       {&TemplateStoreDefinition(), &ElementStoreDefinition()}) {
    LibraryStore store;
    ASSERT_TRUE(store.SetDirectory(StoreDirectory(*definition, PathFromUtf8(home))));
    const std::string prefix(definition->prefix);
    EXPECT_THAT(store.ListLibraries(), ::testing::ElementsAre(prefix + "1", prefix + "2"));
  }
}

TEST_F(GenerateCommandTest, ARunThatFailsExitsNonZero) {
  // blocker is a plain file, so creating a directory under it fails. The run prints 错误 and exits
  // with 1.
  std::ofstream(dir_ / "blocker") << "x";
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1", "--settings", "default",
                 "--path", Dir("blocker/sub/"), "--count", "2"}),
            1);
  EXPECT_EQ(out_.str(), "错误\n");
  EXPECT_THAT(err_.str(), HasSubstr("创建目录失败！"));
}

TEST_F(GenerateCommandTest, TellsWhatARunCouldNotDo) {
  {
    LibraryStore templates, elements;
    ASSERT_FALSE(
        PrepareStore(templates, TemplateStoreDefinition(), PathFromUtf8(home_)).has_value());
    ASSERT_FALSE(PrepareStore(elements, ElementStoreDefinition(), PathFromUtf8(home_)).has_value());
    ASSERT_TRUE(AddTemplateRecord(templates, "模板库2", "自身", "【F】"));
    ASSERT_TRUE(AddTemplateRecord(templates, "模板库2", "互相", "【P】"));
    ASSERT_TRUE(AddTemplateRecord(templates, "模板库2", "未知", "中【A】【无此元素】"));
    ASSERT_TRUE(
        AddElementRecord(elements, "元素库1",
                         testing_support::Blocks("F", "【F】【F】【F】【F】【F】【F】【F】【F】")));
    ASSERT_TRUE(AddElementRecord(elements, "元素库1",
                                 testing_support::Blocks("P", "【Q】【Q】【Q】【Q】")));
    ASSERT_TRUE(AddElementRecord(elements, "元素库1",
                                 testing_support::Blocks("Q", "【P】【P】【P】【P】")));
    templates.PurgeAndCloseAll();
    elements.PurgeAndCloseAll();
  }
  // Each run uses 模板库2, default settings and a count of 1, with the extra arguments appended.
  auto run = [&](const std::string& template_name, std::vector<std::string> more) {
    std::vector<std::string> args = {"--home",     home_,        "--template-library",
                                     "模板库2",    "--template", template_name,
                                     "--settings", "default",    "--count",
                                     "1"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  };
  // An element that references itself: the run ends, and its final status names it.
  EXPECT_EQ(run("自身", {"--nest", "--target", "file", "--path", Dir("f.txt")}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("成功生成 1 条。"));
  EXPECT_THAT(out_.str(), HasSubstr("；元素【F】引用了自己，1 篇文章的展开已截断\n"));
  // P and Q refer to each other, so the cycle is reported naming both.
  EXPECT_EQ(run("互相", {"--nest", "--target", "file", "--path", Dir("p.txt")}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("；元素【P】【Q】引用了自己，"));

  // References that no element library holds are named before the run, which goes ahead.
  EXPECT_EQ(run("未知", {"--target", "file", "--path", Dir("u.txt")}), 0);
  // An unknown reference is listed on the error stream before the run and is left in the text as
  // it stands.
  EXPECT_THAT(err_.str(), HasSubstr("未找到的元素（原样保留）：【无此元素】\n"));
  EXPECT_THAT(out_.str(), HasSubstr("成功生成 1 条。"));

  // A write that fails says why.
  std::filesystem::create_directories(dir_ / "d/中文.htm");
  // A directory already stands at the target file name. Overwrite therefore fails, the status is
  // 1, and the message names the first failed path and the reason.
  EXPECT_EQ(Run({"--home", home_, "--template-library", "模板库1", "--template", "甲", "--settings",
                 "default", "--count", "1", "--path", Dir("d"), "--duplicates", "overwrite"}),
            1);
  EXPECT_THAT(err_.str(),
              HasSubstr("写入失败 1 篇，第一篇 " + Dir("d/中文.htm") + "：已有同名的目录\n"));
}

}  // namespace
}  // namespace brenvo
