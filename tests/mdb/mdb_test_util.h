#ifndef BRENVO_TESTS_MDB_MDB_TEST_UTIL_H_
#define BRENVO_TESTS_MDB_MDB_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"

namespace brenvo::testing {

// The folder of databases written by Access (../shared/fixtures/mdb beside the tree, or the
// one BRENVO_MDB_FIXTURES names), or empty when it is missing.
std::filesystem::path FixtureDir();

// Whether mdbtools' programs can be run.
bool HaveMdbTools();

// Output of a command, or nothing when it fails.
bool RunCommand(const std::string& command, std::string* output);

std::string ShellQuote(const std::string& s);

// mdb-export of a table as rows of fields (no header, dates as "YYYY-MM-DD HH:MM:SS",
// binaries in hex, NULL as the given marker).
bool ExportTable(const std::filesystem::path& file, const std::string& table,
                 std::vector<std::vector<std::string>>* rows);

// mdb-tables of a file, one name a line.
bool ListTables(const std::filesystem::path& file, std::vector<std::string>* names);

inline constexpr char kNullMarker[] = "\x01NULL\x01";

// Whether mdb-export shows the table's rows as `rows` (order aside: mdbtools lists a row
// that moved to another page where it moved to; we list it where it was written).
::testing::AssertionResult MatchesExport(const std::filesystem::path& file, const MdbTable& table,
                                         std::vector<MdbRow> rows);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bytes of a file ("" when it cannot be read).
std::string FileBytes(const std::filesystem::path& file);

}  // namespace brenvo::testing

#endif  // BRENVO_TESTS_MDB_MDB_TEST_UTIL_H_
