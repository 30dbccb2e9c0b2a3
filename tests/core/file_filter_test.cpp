#include "core/file_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_folder.h"

namespace brenvo {
namespace {

TEST(FileFilterTest, Wildcards) {
  struct Case {
    const char* name;
    const char* filter;
    bool matches;
  };
  const Case cases[] = {
      {"a.txt", "*.txt", true},
      {"A.TXT", "*.txt", true},
      {"a.txt.bak", "*.txt", false},
      {"文章一.txt", "文章?.txt", true},
      {"文章十一.txt", "文章?.txt", false},
      {"index.html", "*.txt;*.htm*", true},
      {"index.htm", " *.txt ; *.htm ", true},
      {"README", "*.*", true},
      {"README", "", true},
      {"a.b.c", "*.c", true},
      {"aaa", "a*a*a", true},
      {"aa", "a*a*a", false},
      {"x.txt", "y*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFileFilter(c.name, c.filter), c.matches) << c.name << " with " << c.filter;
  }
}

TEST(FileFilterTest, ListsMatchingFilesOfTheFolderOnly) {
  TempFolder folder;
  folder.Write("b.txt", "b");
  folder.Write("a.TXT", "a");
  folder.Write("c.htm", "c");
  std::filesystem::create_directories(folder.path() / "子目录.txt");
  folder.Write("子目录.txt/inner.txt", "x");
  std::filesystem::create_symlink(folder.path() / "b.txt", folder.path() / "link.txt");
  std::filesystem::create_symlink(folder.path() / "missing", folder.path() / "dangling.txt");

  std::vector<std::string> names;
  for (const auto& file : ListMatchingFiles(folder.path(), "*.txt"))
    names.push_back(PathToUtf8(file.filename()));
  EXPECT_EQ(names, (std::vector<std::string>{"a.TXT", "b.txt", "link.txt"}));
  EXPECT_EQ(ListMatchingFiles(folder.path(), "").size(), 4u);
  EXPECT_TRUE(ListMatchingFiles(folder.path() / "没有这个目录", "*.txt").empty());
}

}  // namespace
}  // namespace brenvo
