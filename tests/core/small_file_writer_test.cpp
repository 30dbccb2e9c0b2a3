#include "core/small_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/atomic_file.h"
#include "core/file_io.h"
#include "support/killed_writer.h"
#include "support/temp_folder.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Existing = SmallFileWriter::Existing;
using Outcome = SmallFileWriter::Outcome;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(PathToUtf8(entry.path().filename()));
  }
  return names;
}

SmallFileWriter::File Numbered(const fs::path& dir, std::string bytes) {
  SmallFileWriter::File file{dir / "标题.htm", std::move(bytes), Existing::kNumber, {}};
  file.numbered = [dir](std::int64_t n) -> std::optional<fs::path> {
    return dir / PathFromUtf8("标题" + std::to_string(n) + ".htm");
  };
  return file;
}

// One file at a time, with every rule for a taken name.
TEST(SmallFileWriterTest, EachRuleForATakenNameOnOneFile) {
  TempFolder dir;
  struct Case {
    Existing existing;
    bool exists_before;
    Outcome outcome;
    std::string content_after;  // of 标题.htm
    std::set<std::string> names_after;
  };
  const Case cases[] = {
      {Existing::kKeep, false, Outcome::kWritten, "new", {"标题.htm"}},
      {Existing::kKeep, true, Outcome::kTaken, "old", {"标题.htm"}},
      {Existing::kReplace, false, Outcome::kWritten, "new", {"标题.htm"}},
      {Existing::kReplace, true, Outcome::kWritten, "new", {"标题.htm"}},
      {Existing::kNumber, false, Outcome::kWritten, "new", {"标题.htm"}},
      {Existing::kNumber, true, Outcome::kWritten, "old", {"标题.htm", "标题1.htm"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    if (c.exists_before) dir.Write("标题.htm", "old");
    SmallFileWriter::File file = Numbered(dir.path(), "new");
    file.existing = c.existing;
    int error = 0;
    fs::path written;
    EXPECT_EQ(SmallFileWriter::WriteOne(file, FlushToDisk::kNo, &error, &written), c.outcome)
        << static_cast<int>(c.existing) << " " << c.exists_before;
    EXPECT_EQ(ReadFileBytes(dir.path() / "标题.htm"), c.content_after);
    EXPECT_EQ(Names(dir.path()), c.names_after);  // and no temporary left beside them
    if (c.outcome == Outcome::kWritten) {
      EXPECT_EQ(ReadFileBytes(written), "new");
    }
  }
}

TEST(SmallFileWriterTest, FailuresNameTheFileAndItsCauseAndLeaveNothing) {
  TempFolder dir;
  fs::create_directories(dir.path() / "目录.htm");
  SmallFileWriter writer({.threads = 2});
  writer.Write({dir.path() / "没有" / "a.htm", "x", Existing::kKeep, {}});
  writer.Write({dir.path() / "目录.htm", "x", Existing::kReplace, {}});
  writer.Write({dir.path() / "好.htm", "x", Existing::kKeep, {}});
  const SmallFileWriter::Tally tally = writer.Finish();
  EXPECT_EQ(tally.written, 1);
  EXPECT_EQ(tally.failed, 2);
  EXPECT_NE(tally.first_error, 0);
  EXPECT_TRUE(tally.first_failed.find("a.htm") != std::string::npos ||
              tally.first_failed.find("目录.htm") != std::string::npos)
      << tally.first_failed;
  EXPECT_TRUE(fs::is_directory(dir.path() / "目录.htm"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"好.htm", "目录.htm"}));
}

// Many threads, one title: every article gets a name of its own, none is lost or doubled.
TEST(SmallFileWriterTest, ManyFilesOfOneTitleGetTheFirstFreeNumbers) {
  TempFolder dir;
  dir.Write("标题.htm", "old");
  dir.Write("标题2.htm", "old");
  constexpr int kFiles = 300;
  SmallFileWriter writer({.threads = 4, .queued_bytes = 4096});
  for (int i = 0; i < kFiles; ++i) writer.Write(Numbered(dir.path(), std::to_string(i)));
  const SmallFileWriter::Tally tally = writer.Finish();
  EXPECT_EQ(tally.written, kFiles);
  EXPECT_EQ(tally.failed, 0);
  std::set<std::string> contents;
  for (int n = 1; n <= kFiles + 1; ++n) {
    if (n == 2) continue;
    const auto bytes =
        ReadFileBytes(dir.path() / PathFromUtf8("标题" + std::to_string(n) + ".htm"));
    ASSERT_TRUE(bytes) << n;
    contents.insert(*bytes);
  }
  EXPECT_EQ(contents.size(), std::size_t{kFiles});
  EXPECT_EQ(Names(dir.path()).size(), std::size_t{kFiles + 2});
  EXPECT_EQ(ReadFileBytes(dir.path() / "标题.htm"), "old");
}

// A file of about 300 KB in one letter per step, so that a kill lands while one is written.
std::string Content(int step) {
  return std::string(300'000 + step, static_cast<char>('a' + step % 26));
}

fs::path FastTemporaryBase() {
  std::error_code error;
  return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

TEST(SmallFileWriterKillTest, AKilledWriterLeavesWholeFilesOnlyAndNoTemporaries) {
  const fs::path dir =
      FastTemporaryBase() / ("brenvo-small-files-kill-" + std::to_string(::getpid()));
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const testing_support::KilledWriter killed = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          SmallFileWriter writer({.threads = 3});
          for (int step = 0; step < 200; ++step) {
            writer.Write(
                {dir / (std::to_string(step) + ".htm"), Content(step), Existing::kKeep, {}});
            if (step % 4 == 3) writer.Take();
            report(step);
          }
          writer.Finish();
        },
        3, static_cast<unsigned>(round * 300));
    ASSERT_TRUE(killed.killed) << "the writes ended on their own";
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = PathToUtf8(entry.path().filename());
      const auto dot = name.find(".htm");
      ASSERT_TRUE(dot != std::string::npos && dot + 4 == name.size()) << "a temporary: " << name;
      const int step = std::stoi(name.substr(0, dot));
      EXPECT_TRUE(ReadFileBytes(entry.path()) == Content(step)) << "a cut file: " << name;
    }
  }
  fs::remove_all(dir);
}

TEST(FileReplacementTest, TheOldContentStaysUntilCommit) {
  TempFolder dir;
  const fs::path path = dir.Write("all.txt", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    FileReplacement file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Append("one,"));
    ASSERT_TRUE(file.Append("two,"));
    ASSERT_TRUE(file.Truncate(4));
    ASSERT_TRUE(file.Append("three"));
    EXPECT_EQ(ReadFileBytes(path), "old");
    ASSERT_TRUE(file.Commit(FlushToDisk::kNo));
  }
  EXPECT_EQ(ReadFileBytes(path), "one,three");
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    FileReplacement file;  // discarded without a commit
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Append("lost"));
  }
  EXPECT_EQ(ReadFileBytes(path), "one,three");
  FileReplacement fresh;  // a new name
  ASSERT_TRUE(fresh.Open(dir.path() / "新.txt"));
  ASSERT_TRUE(fresh.Commit(FlushToDisk::kNo));
  EXPECT_EQ(ReadFileBytes(dir.path() / "新.txt"), "");
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"all.txt", "新.txt"}));

  fs::create_directories(dir.path() / "目录");
  FileReplacement folder;
  EXPECT_FALSE(folder.Open(dir.path() / "目录"));
  EXPECT_FALSE(folder.Open(dir.path() / "没有" / "a.txt"));
}

}  // namespace
}  // namespace brenvo
