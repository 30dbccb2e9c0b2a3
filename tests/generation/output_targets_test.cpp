/*
 * Tests the helpers that turn output settings into paths and files. They cover mapping
 * Windows-style path text onto a home directory, creating parent directories, and making article
 * file names that stay inside their directory and fit in 255 bytes. The site-group counter,
 * whole-file writes and the description excerpt taken from an article are checked too. Pure
 * functions are checked with tables of cases, and file operations run in a temporary directory.
 */
#include "generation/output_targets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/file_io.h"
#include "core/utf8.h"
#include "generation_fixture.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirTest;

TEST(NativePathTextTest, MapsWindowsFormsToTheHome) {
  struct Case {
    std::string typed;
    std::string native;
  };
  // Drive forms become the home, with backslashes turned into slashes, and a bare drive maps to
  // the home without its trailing slash. ~ expands to the home, absolute and relative paths keep
  // their form, and C:file, with no separator after the colon, stays as typed.
  const Case cases[] = {
      {"C:\\原创文章\\", "/home/u/原创文章/"},
      {"D:\\out", "/home/u/out"},
      {"d:", "/home/u"},
      {"~/站群/*/index.htm", "/home/u/站群/*/index.htm"},
      {"/srv/out/", "/srv/out/"},
      {"rel\\dir\\", "rel/dir/"},
      {"C:file", "C:file"},  // a colon inside a name on Linux, not a drive
  };
  for (const Case& c : cases) EXPECT_EQ(NativePathText(c.typed, "/home/u/"), c.native) << c.typed;
  // With a home of / the ~ form gives /x, not //x.
  EXPECT_EQ(NativePathText("~/x", "/"), "/x");
}

class EnsureDirectoriesTest : public TempDirTest {};

TEST_F(EnsureDirectoriesTest, CreatesEveryLevelButTheLastPart) {
  // The last part is taken as a file name and not created; a trailing slash marks every part as a
  // directory.
  EXPECT_TRUE(EnsureDirectories(Dir("a/b/c/file.txt")));
  EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
  EXPECT_FALSE(fs::exists(dir_ / "a/b/c/file.txt"));
  EXPECT_TRUE(EnsureDirectories(Dir("a/b/c/")));  // existing levels are fine
}

TEST_F(EnsureDirectoriesTest, FailsWhenALevelIsAFile) {
  std::ofstream(dir_ / "plain") << "x";
  EXPECT_FALSE(EnsureDirectories(Dir("plain/sub/")));
  // A level that cannot be created under /proc fails as well.
  EXPECT_FALSE(EnsureDirectories("/proc/no-such-dir/sub/"));
}

TEST(ArticleFileNameTest, ANameNeverLeavesItsDirectory) {
  struct Case {
    std::string title, suffix, extension;
    std::optional<std::string> name;
  };
  // Slashes, backslashes and colons become full-width forms, so ../../etc/passwd stays one name in
  // the directory, and names made only of dots get full-width dots. Control characters and tab are
  // dropped. An empty title with an empty extension gives no name, while an empty title with htm
  // gives .htm.
  const Case cases[] = {
      {"标题", "", "htm", "标题.htm"},
      {"标题", "2", "htm", "标题2.htm"},
      {"", "", "htm", ".htm"},
      {"../../etc/passwd", "", "htm", "..／..／etc／passwd.htm"},
      {"..", "", "", "．．."},
      {".", "", "", "．."},
      {"", "", "", std::nullopt},
      {"a\x01"
       "b\x7f"
       "c\td",
       "", "txt", "abcd.txt"},
      {"x", "", "h/../../t", "x.h／..／..／t"},
      {"a\\b:c", "", "htm", "a＼b：c.htm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArticleFileName(c.title, c.suffix, c.extension), c.name) << c.title;
  }
}

TEST(ArticleFileNameTest, LongTitlesAreCutAtACharacterBoundaryToFit255Bytes) {
  std::string title;
  for (int i = 0; i < 212; ++i) title += "长";  // 636 bytes
  // With or without a suffix, the title is trimmed so the whole name, suffix and extension
  // included, fits in 255 bytes and is cut between characters.
  for (const std::string suffix : {"", "12345"}) {
    const auto name = ArticleFileName(title, suffix, "html");
    ASSERT_TRUE(name);
    EXPECT_LE(name->size(), 255u);
    EXPECT_TRUE(IsValidUtf8(*name));
    EXPECT_TRUE(name->ends_with(suffix + ".html"));
    // Trimming drops whole three-byte characters, so the name ends within a few bytes of the
    // limit.
    EXPECT_GT(name->size(), 250u);
  }
  // An extension too long to fit gives no name rather than a cut one.
  EXPECT_EQ(ArticleFileName("x", "", std::string(260, 'e')), std::nullopt);
}

TEST(SiteGroupCounterTest, DecimalOrBijectiveLetters) {
  struct Case {
    std::int64_t n;
    std::string digits, letters;
  };
  // Letters are base 26 with no zero digit: 26 is Z, 27 is AA, 52 is AZ (1×26+26), 53 is BA, 702
  // is ZZ (26×26+26) and 703 is AAA.
  const Case cases[] = {{1, "1", "A"},      {26, "26", "Z"},    {27, "27", "AA"},
                        {28, "28", "AB"},   {52, "52", "AZ"},   {53, "53", "BA"},
                        {702, "702", "ZZ"}, {703, "703", "AAA"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SiteGroupCounter(c.n, false), c.digits);
    EXPECT_EQ(SiteGroupCounter(c.n, true), c.letters);
  }
}

class WriteWholeFileTest : public TempDirTest {};

TEST_F(WriteWholeFileTest, CreateNewRefusesAnExistingNameAndKeepsIt) {
  const fs::path path = dir_ / "a.txt";
  // With create-new set, an existing name is refused as kExists and its content kept; without it
  // the file is replaced.
  EXPECT_EQ(WriteWholeFile(path, "one", true), FileWriteResult::kWritten);
  EXPECT_EQ(WriteWholeFile(path, "two", true), FileWriteResult::kExists);
  EXPECT_EQ(ReadFileBytes(path), "one");
  EXPECT_EQ(WriteWholeFile(path, "three", false), FileWriteResult::kWritten);
  EXPECT_EQ(ReadFileBytes(path), "three");
  fs::create_directory(dir_ / "d.txt");
  // A directory at the path makes the write fail rather than be replaced.
  EXPECT_EQ(WriteWholeFile(dir_ / "d.txt", "x", false), FileWriteResult::kFailed);
  {
    testing_support::FileSizeLimit limit(2);
    // A write cut short by the size limit fails and leaves no file behind.
    EXPECT_EQ(WriteWholeFile(dir_ / "big.txt", "too long", false), FileWriteResult::kFailed);
  }
  EXPECT_FALSE(fs::exists(dir_ / "big.txt"));
}

TEST(ArticleDescriptionTest, SeventyToNinetyCharactersWithoutMarkup) {
  std::string article;
  for (int i = 0; i < 200; ++i) article += "<b>字</b>";
  Random random(9);
  // Twenty draws from a seeded Random each give 70 to 90 characters as counted by CharCount, with
  // no markup left.
  for (int i = 0; i < 20; ++i) {
    const std::string description = ArticleDescription(article, random);
    EXPECT_GE(CharCount(description), 70u);
    EXPECT_LE(CharCount(description), 90u);
    EXPECT_EQ(description.find('<'), std::string::npos);
  }
}

}  // namespace
}  // namespace brenvo
