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
  const Status status = EmptyFolder(out, home);
  ASSERT_TRUE(status.ok()) << status.error().message;
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(fs::exists(home / "keep.txt"));
}

TEST(FolderEmptyingTest, RefusesHomeItsParentsRootsFilesAndMissingFolders) {
  TempFolder root;
  const fs::path home = root.path() / "home";
  fs::create_directories(home / "a");
  const fs::path file = root.Write("home/a/file.txt", "x");
  const fs::path refused[] = {home, root.path(),   home / "a" / "..", fs::path("/"),
                              file, home / "没有", fs::path()};
  for (const fs::path& folder : refused) {
    EXPECT_FALSE(MayEmptyFolder(folder, home)) << folder;
    const Status status = EmptyFolder(folder, home);
    EXPECT_FALSE(status.ok()) << folder;
  }
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace brenvo
