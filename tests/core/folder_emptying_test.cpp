#include "core/folder_emptying.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

TEST(FolderEmptyingTest, EmptiesAnOrdinaryFolderAndKeepsIt) {
  TempFolder root;
  const fs::path home = root.path() / "home";
  const fs::path out = home / "原创文章";
  fs::create_directories(out / "sub");
  root.Write("home/原创文章/a.htm", "x");
  root.Write("home/原创文章/sub/b.htm", "y");
  root.Write("home/keep.txt", "z");
  const Status status = EmptyFolder(out, {.homes = {home}});
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(fs::exists(home / "keep.txt"));
}

// The user's home holds the program's home (a portable install in ~/Varimond) with its data;
// an output folder beside the data folders may be emptied, nothing that holds, is or lies in
// the program's data.
TEST(FolderEmptyingTest, RefusesHomesProgramDataAndWhatHoldsThem) {
  TempFolder root;
  const fs::path user_home = root.path() / "home";
  const fs::path program = user_home / "Varimond";
  const fs::path data = program / "程序数据";
  fs::create_directories(data / "模板库");
  fs::create_directories(data / "元素库" / "子目录");
  fs::create_directories(program / "模板编辑器");
  fs::create_directories(program / "原创文章");
  fs::create_directories(user_home / "a");
  root.Write("home/Varimond/Varimond.ini", "[主界面]\r\n");
  root.Write("home/Varimond/程序数据/模板库/1.EDB", "library");
  const fs::path file = root.Write("home/a/file.txt", "x");
  fs::create_directory_symlink(data, user_home / "link-to-data");
  const KeptFolders kept{.homes = {user_home, program},
                         .data_folders = {data, data / "模板库", data / "元素库",
                                          program / "模板编辑器", program / "辅助工具"}};
  struct Case {
    fs::path folder;
    bool may;
  };
  const Case cases[] = {
      {program / "原创文章", true},
      {user_home / "a", true},
      {program, false},                      // the program's home
      {program / "原创文章" / "..", false},  // the same, named otherwise
      {fs::path(program.string() + "/"), false},
      {data, false},
      {data / "模板库", false},
      {fs::path((data / "模板库").string() + "/"), false},
      {data / "元素库" / "子目录", false},  // inside a data folder
      {program / "模板编辑器", false},
      {user_home / "link-to-data", false},  // a link to a data folder
      {user_home, false},
      {root.path(), false},
      {fs::path("/"), false},
      {file, false},
      {user_home / "没有", false},
      {fs::path(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayEmptyFolder(c.folder, kept), c.may) << c.folder;
    if (c.may) continue;
    const Status status = EmptyFolder(c.folder, kept);
    EXPECT_FALSE(status.ok()) << c.folder;
  }
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(data / "模板库" / "1.EDB"));
  EXPECT_TRUE(fs::exists(program / "Varimond.ini"));
}

}  // namespace
}  // namespace brenvo
