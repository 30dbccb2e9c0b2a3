// A process killed in the middle of appending leaves a file that opens and holds every row
// committed before, and no half batch.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/page_file.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::TempDir;

// Rows per batch; a row count that is not a multiple of it means part of a batch survived.
constexpr int kBatch = 25;

// Runs in the forked child and appends batch after batch until killed. After each AppendRows
// returns, it writes that batch's number to the pipe. Exits 2, 3 and 4 mark a failed open, a
// failed append and a failed report, and the parent's WIFSIGNALED check catches any of them.
[[noreturn]] void AppendUntilKilled(const std::filesystem::path& path, int report_fd) {
  std::string error;
  auto db = MdbDatabase::Open(path, true, &error);
  if (db == nullptr) ::_exit(2);
  for (int batch = 0;; ++batch) {
    std::vector<MdbRow> rows;
    for (int i = 0; i < kBatch; ++i) {
      // Some memos span page chains, so that commits touch many pages.
      const std::size_t size = (i % 5 == 0) ? 20000 : 500;
      rows.push_back({MdbValue::Null(), MdbValue::Text("批" + std::to_string(batch)),
                      MdbValue::Text(std::string(size, static_cast<char>('a' + i % 26)))});
    }
    if (!db->AppendRows("Brenvo", rows, &error)) ::_exit(3);
    if (::write(report_fd, &batch, sizeof batch) != sizeof batch) ::_exit(4);
  }
}

// For each delay, a writer is forked, allowed at least three reported batches, then killed with
// SIGKILL after that delay. `committed` carries the number of batches known to be on disk from
// round to round.
TEST(CrashTest, KilledDuringAppendsKeepsEveryCommittedBatch) {
  TempDir dir;
  const auto path = dir.path() / "crash.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  int committed = 0;
  const int delays_us[] = {0, 137, 1500, 3100, 7700, 250, 900, 4200};
  for (int delay : delays_us) {
    SCOPED_TRACE(delay);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      AppendUntilKilled(path, fds[1]);
    }
    ::close(fds[1]);
    // Waits for three reports before sleeping, so each round kills a writer that has already
    // committed.
    int batch = -1, reports = 0;
    while (reports < 3 && ::read(fds[0], &batch, sizeof batch) == sizeof batch) ++reports;
    ::usleep(static_cast<useconds_t>(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the appending process stopped by itself: " << status;
    while (::read(fds[0], &batch, sizeof batch) == sizeof batch) ++reports;
    ::close(fds[0]);
    // Reports still in the pipe after the kill are counted too.
    committed += reports;

    // The reopen is writable, as a writer after a crash would open it.
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    const MdbTable& table = *db->FindTable("Brenvo");
    std::vector<MdbRow> rows;
    ASSERT_TRUE(db->ReadRows(table, &rows, &error)) << error;
    // The kill may land after a commit but before its report.
    ASSERT_EQ(rows.size() % kBatch, 0u) << "half a batch survived";
    const int batches = static_cast<int>(rows.size() / kBatch);
    // For example, 7 batches from earlier rounds plus 4 reports here means the file holds 7 or 8
    // batches. `committed` then takes the count actually found.
    ASSERT_GE(batches, committed);
    ASSERT_LE(batches, committed + 1);
    committed = batches;
    // AutoNumbers run 1 to n with no gap, even though batches were cut off by kills.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r][0].integer, static_cast<std::int64_t>(r + 1))
          << "AutoNumbers are not consecutive";
    }
    int checked = 0;
    ASSERT_TRUE(db->VerifyIndexes(table, &checked, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
  }
  if (testing::HaveMdbTools()) {
    std::vector<std::vector<std::string>> exported;
    ASSERT_TRUE(testing::ExportTable(path, "Brenvo", &exported));
    EXPECT_EQ(exported.size(), static_cast<std::size_t>(committed * kBatch));
  }
}

// The crash lands at chosen points of a commit: halfway through the journal, and after
// some of the database's pages were overwritten.
TEST(CrashTest, InterruptedCommitIsRolledBackOnOpen) {
  // 30 rows are committed first, and their file bytes are the state every interrupted commit must
  // return to.
  TempDir dir;
  const auto path = dir.path() / "crash.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  {
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    std::vector<MdbRow> rows(
        30, MdbRow{MdbValue::Null(), MdbValue::Text("旧"), MdbValue::Text(std::string(900, 'o'))});
    ASSERT_TRUE(db->AppendRows("Brenvo", rows, &error)) << error;
  }
  const std::string before = testing::FileBytes(path);
  struct Point {
    bool in_journal;
    int after_pages;
  };
  for (const Point point :
       {Point{true, -1}, Point{false, 0}, Point{false, 1}, Point{false, 3}, Point{false, 7}}) {
    SCOPED_TRACE(point.after_pages);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto db = MdbDatabase::Open(path, true, &error);
      if (db == nullptr) ::_exit(2);
      // The child arms the crash point, then appends 40 rows of 5,000-byte memos. Exit status 9 is
      // what the parent takes as proof the commit was interrupted.
      PageFile::crash_for_testing = {point.in_journal, point.after_pages};
      std::vector<MdbRow> rows(40, MdbRow{MdbValue::Null(), MdbValue::Text("新"),
                                          MdbValue::Text(std::string(5000, 'n'))});
      db->AppendRows("Brenvo", rows, &error);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the commit was not interrupted";
    EXPECT_TRUE(std::filesystem::exists(path.string() + "-journal"));
    // Only when database pages were already overwritten must the file differ before it is
    // reopened.
    if (point.after_pages > 0) {
      EXPECT_FALSE(testing::FileBytes(path) == before) << "nothing was half-written";
    }

    // Even a read-only open must restore the file from the journal and delete it.
    auto db = MdbDatabase::Open(path, false, &error);
    ASSERT_NE(db, nullptr) << error;
    EXPECT_TRUE(testing::FileBytes(path) == before) << "the file was not put back";
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
    std::uint64_t count = 0;
    ASSERT_TRUE(db->CountRows(*db->FindTable("Brenvo"), &count, &error)) << error;
    // Exactly 30 rows means none of the 40 new rows survived.
    EXPECT_EQ(count, 30u);
  }
}

// Journals left by a crash of an earlier version (their checksum taken byte by byte, FNV-1a)
// are still rolled back; one whose checksum fails is dropped as incomplete.
TEST(CrashTest, JournalOfTheEarlierFormIsStillRolledBack) {
  // Builds the torn file and its journal by hand. The journal is the tag "BRJNL001", the original
  // size in pages, an entry count of 1 and the checksum, then the body: page number 3 and that
  // page's original 4,096 bytes.
  TempDir dir;
  const auto path = dir.path() / "old.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  const std::string before = testing::FileBytes(path);
  constexpr std::size_t kPage = 4096, kChanged = 3;
  // The file as a commit left it halfway: a page overwritten, two pages added.
  std::string torn = before;
  // Page 3 is flipped byte by byte, and two pages are added past the old end.
  for (std::size_t i = 0; i < kPage; ++i) torn[kChanged * kPage + i] ^= 0x5A;
  torn += std::string(2 * kPage, 'x');
  // Writes the value as eight bytes, lowest byte first.
  auto put64 = [](std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string body;
  put64(body, kChanged);
  body += before.substr(kChanged * kPage, kPage);
  std::uint64_t fnv = 1469598103934665603ull;
  for (unsigned char c : body) fnv = (fnv ^ c) * 1099511628211ull;
  for (const bool intact : {true, false}) {
    SCOPED_TRACE(intact);
    std::string journal = "BRJNL001";
    put64(journal, before.size() / kPage);
    put64(journal, 1);
    // Flipping the lowest bit makes the checksum fail for the second pass.
    put64(journal, intact ? fnv : fnv ^ 1);
    journal += body;
    for (const auto& [file, bytes] :
         {std::pair{path, torn},
          std::pair{std::filesystem::path(path.string() + "-journal"), journal}}) {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto db = MdbDatabase::Open(path, true, &error);
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
    // An intact journal restores page 3 and cuts the added pages, giving the original bytes. A
    // failing one is deleted and the torn file left as it is.
    if (intact) {
      ASSERT_NE(db, nullptr) << error;
      EXPECT_TRUE(testing::FileBytes(path) == before) << "the file was not put back";
    } else {
      EXPECT_TRUE(testing::FileBytes(path) == torn) << "a journal that fails its check was used";
    }
  }
}

}  // namespace
}  // namespace brenvo
