// Libraries to and from Access tables: column references, the round trip through a new
// database (checked with mdbtools too), and refusals that leave the file byte-identical.

#include "exchange/access_exchange.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <regex>

#include "exchange/exchange_fixture.h"
#include "mdb/access_table.h"
#include "mdb/mdb_database.h"
#include "mdb/mdb_test_util.h"

namespace brenvo {
namespace {

using testing_support::ExchangeTest;
using AccessExchangeTest = ExchangeTest;

TEST(ColumnReferenceTest, ResolvesFromTheHighestNumberDown) {
  std::vector<std::string> twelve;
  for (int k = 1; k <= 12; ++k) twelve.push_back("c" + std::to_string(k));
  struct Case {
    const char* reference;
    std::vector<std::string> columns;
    const char* want;
  };
  const Case cases[] = {
      {"#1#3", twelve, "c1c3"},
      {"#12", twelve, "c12"},          // column 12, not column 1 and a "2"
      {"#1 - #3", twelve, "c1 - c3"},  // other text stays as written
      {"#13", twelve, "c13"},          // "#1" then "3": no column 13
      {"#4", {}, "#4"},                // no column count: nothing resolved
      {"#2#2", {"a", "b"}, "bb"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveColumnReference(c.reference, c.columns), c.want);
  EXPECT_EQ(ExportColumnNumber("#4"), 4);
  EXPECT_EQ(ExportColumnNumber("##12"), 12);
  EXPECT_EQ(ExportColumnNumber("标题"), 0);
}

TEST_F(AccessExchangeTest, LibraryToNewDatabaseAndBack) {
  // Long enough for a chain of pages, short enough for mdb-export (which cuts at 200,000 bytes).
  const std::string memo = "长备注" + std::string(100000, 'm') + "结尾";
  Add(templates_, "模板库1", {"【标题一】", "中文内容\r\n第二行"});
  Add(templates_, "模板库1", {"问/答?", memo});
  Add(templates_, "模板库1", {"空", ""});
  Add(templates_, "模板库1", {"删", "已删除的也导出"}, true);
  const std::filesystem::path mdb = File("导出.mdb");
  WriteFile(mdb, "an older file that is replaced");
  StopFlag stop;
  const ExchangeOutcome exported =
      ExportAccess(templates_, "模板库1", mdb, AccessExportOptions(), stop);
  ASSERT_EQ(exported.error, "");
  EXPECT_EQ(exported.count, 4u);

  if (testing::HaveMdbTools()) {
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(testing::ExportTable(mdb, "Brenvo", &rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][1], "【标题一】");
    EXPECT_EQ(rows[0][2], "中文内容\r\n第二行");
    EXPECT_EQ(rows[1][2].size(), memo.size());
    EXPECT_TRUE(rows[1][2] == memo);
    EXPECT_EQ(rows[2][2], " ");  // an empty text is stored as one space
  }

  AccessImportOptions options;
  options.table = "Brenvo";
  options.title_reference = "#2";
  options.content_reference = "#3";
  options.element_settings = "设置";
  const ExchangeOutcome imported = ImportAccess(mdb, elements_, "元素库1", options, stop);
  ASSERT_EQ(imported.error, "");
  EXPECT_EQ(imported.count, 4u);
  const auto records = Records(elements_, "元素库1");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].record.name, "标题一");  // one enclosing pair of tags dropped
  EXPECT_EQ(records[0].record.content, "中文内容\r\n第二行");
  EXPECT_EQ(records[0].record.settings, "设置");
  EXPECT_EQ(records[1].record.name, "问/答?");
  EXPECT_TRUE(records[1].record.content == memo);
  EXPECT_EQ(records[3].record.content, "已删除的也导出");

  // References combine columns; a table name in another letter case is not the table.
  options.title_reference = "#1: #2";
  ASSERT_TRUE(ImportAccess(mdb, templates_, "模板库1", options, stop).error.empty());
  EXPECT_EQ(Records(templates_, "模板库1")[4].record.name,
            "1: 【标题一");  // the tags are dropped each on its own
  options.table = "brenvo";
  EXPECT_NE(ImportAccess(mdb, templates_, "模板库1", options, stop).error, "");
}

TEST_F(AccessExchangeTest, RefusalsLeaveTheFileByteIdentical) {
  Add(templates_, "模板库1", {"名", "内容"});
  StopFlag stop;
  const std::filesystem::path mdb = File("已有.mdb");
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(mdb, &error)) << error;
  const std::string before = ReadBytes(mdb);
  struct Case {
    const char* what;
    const char* table;
    const char* title;
    const char* content;
  };
  const Case cases[] = {
      {"no such table", "contents", "#2", "#3"},
      {"a column the table lacks", "Brenvo", "#2", "#12"},
      {"column 0", "Brenvo", "标题", "#3"},
  };
  for (const Case& c : cases) {
    AccessExportOptions options;
    options.into_existing = true;
    options.table = c.table;
    options.title_reference = c.title;
    options.content_reference = c.content;
    const ExchangeOutcome outcome = ExportAccess(templates_, "模板库1", mdb, options, stop);
    EXPECT_TRUE(outcome.error.starts_with("打开表失败：")) << c.what << ": " << outcome.error;
    EXPECT_EQ(outcome.count, 0u) << c.what;
    EXPECT_TRUE(ReadBytes(mdb) == before) << c.what;
  }

  // Tables of databases written by Access that our engine will not append to.
  const std::filesystem::path fixtures = testing::FixtureDir();
  if (fixtures.empty()) GTEST_SKIP() << "no Access-made databases here";
  int refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    if (entry.path().extension() != ".mdb") continue;
    const std::filesystem::path copy = File("fixture.mdb");
    std::filesystem::copy_file(entry.path(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    auto db = MdbDatabase::Open(copy, /*writable=*/true, &error);
    if (db == nullptr) continue;
    std::vector<std::string> tables;
    for (const MdbTable& table : db->tables()) {
      std::string why;
      if (!db->CanAppend(table, &why)) tables.push_back(table.name);
    }
    db.reset();
    for (const std::string& table : tables) {
      const std::string fixture_before = ReadBytes(copy);
      AccessExportOptions options;
      options.into_existing = true;
      options.table = table;
      options.title_reference = "#1";
      options.content_reference = "#1";
      const ExchangeOutcome outcome = ExportAccess(templates_, "模板库1", copy, options, stop);
      EXPECT_TRUE(outcome.error.starts_with("打开表失败：" + table + "\r\n")) << outcome.error;
      EXPECT_GT(outcome.error.size(), ("打开表失败：" + table + "\r\n").size()) << "no reason";
      EXPECT_TRUE(ReadBytes(copy) == fixture_before) << entry.path() << " " << table;
      ++refused;
    }
  }
  EXPECT_GT(refused, 0) << "no refused table among the fixtures";
}

// A database Access made, without the built-in table: the export finds the named table
// missing, and can create the built-in table there and write into it, leaving the tables
// that were there as they were; a second export goes into the table it created.
TEST_F(AccessExchangeTest, BuiltInTableCreatedInADatabaseThatLacksIt) {
  const std::filesystem::path fixtures = testing::FixtureDir();
  if (fixtures.empty()) GTEST_SKIP() << "no Access-made databases here";
  const std::filesystem::path mdb = File("用户的.mdb");
  std::filesystem::copy_file(fixtures / "testV2000.mdb", mdb);
  Add(templates_, "模板库1", {"标题一", "内容一"});
  Add(templates_, "模板库1", {"标题二", std::string(3000, 'x')});
  std::string error;
  std::vector<MdbRow> table1;
  {
    auto db = MdbDatabase::Open(mdb, false, &error);
    ASSERT_NE(db, nullptr) << error;
    ASSERT_TRUE(db->ReadRows(*db->FindTable("Table1"), &table1, &error)) << error;
  }
  EXPECT_EQ(CheckAccessTable(mdb, "contents", &error), AccessTableCheck::kMissing);
  EXPECT_EQ(CheckAccessTable(mdb, "Table1", &error), AccessTableCheck::kPresent);
  EXPECT_EQ(CheckAccessTable(mdb, "table1", &error), AccessTableCheck::kMissing);
  const std::filesystem::path text = File("不是.mdb");
  WriteFile(text, "not a database");
  error.clear();
  EXPECT_EQ(CheckAccessTable(text, "contents", &error), AccessTableCheck::kUnreadable);
  EXPECT_NE(error, "");

  StopFlag stop;
  AccessExportOptions options;
  options.into_existing = true;
  const std::string before = ReadBytes(mdb);
  EXPECT_TRUE(
      ExportAccess(templates_, "模板库1", mdb, options, stop).error.starts_with("打开表失败"));
  EXPECT_TRUE(ReadBytes(mdb) == before);

  options.into_built_in = true;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const ExchangeOutcome outcome = ExportAccess(templates_, "模板库1", mdb, options, stop);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.count, 2u);
    auto db = MdbDatabase::Open(mdb, false, &error);
    ASSERT_NE(db, nullptr) << error;
    const MdbTable* table = db->FindTable(std::string(kBuiltInTableName));
    ASSERT_NE(table, nullptr);
    std::vector<MdbRow> rows;
    ASSERT_TRUE(db->ReadRows(*table, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 2u * round);
    EXPECT_EQ(rows.back()[1].text, "标题二");
    EXPECT_EQ(rows.back()[2].text, std::string(3000, 'x'));
    int checked = 0;
    EXPECT_TRUE(db->VerifyIndexes(*table, &checked, &error)) << error;
    std::vector<MdbRow> now;
    ASSERT_TRUE(db->ReadRows(*db->FindTable("Table1"), &now, &error)) << error;
    ASSERT_EQ(now.size(), table1.size());
    for (std::size_t r = 0; r < now.size(); ++r) {
      for (std::size_t c = 0; c < now[r].size(); ++c)
        EXPECT_EQ(now[r][c].ToText(), table1[r][c].ToText());
    }
    if (testing::HaveMdbTools()) {
      std::vector<std::string> names;
      ASSERT_TRUE(testing::ListTables(mdb, &names));
      EXPECT_EQ(std::count(names.begin(), names.end(), std::string(kBuiltInTableName)), 1);
      EXPECT_TRUE(testing::MatchesExport(mdb, *table, rows));
    }
  }
}

TEST_F(AccessExchangeTest, DamagedDatabaseIsRefusedUnchanged) {
  std::string error;
  const std::filesystem::path mdb = File("坏.mdb");
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(mdb, &error)) << error;
  const std::string whole = ReadBytes(mdb);
  StopFlag stop;
  AccessImportOptions options;
  options.table = "Brenvo";
  for (const std::string& bytes : {whole.substr(0, whole.size() / 3), std::string("not a database"),
                                   std::string(whole.size(), '\0')}) {
    WriteFile(mdb, bytes);
    const ExchangeOutcome outcome = ImportAccess(mdb, elements_, "元素库1", options, stop);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(outcome.count, 0u);
    EXPECT_TRUE(ReadBytes(mdb) == bytes);
    // The reason is the user's language, from the engine itself.
    EXPECT_FALSE(std::regex_search(outcome.error, std::regex("[A-Za-z]+ [a-z]+"))) << outcome.error;
  }
  EXPECT_TRUE(Records(elements_, "元素库1").empty());
}

// Runs `body` in a child process whose files cannot grow past `limit` bytes (writes past it
// fail as on a full disk); the child's text in `said`. False when the child did not finish.
bool RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body,
                          std::string* said) {
  int out[2];
  if (::pipe(out) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(2);
    const std::string text = body();
    [[maybe_unused]] const ssize_t n = ::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  said->clear();
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
    said->append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An export into an existing database on a disk that fills: nothing of the failed commit
// is stored (no empty record either), and the message says how many records were stored
// and why the rest were not. Into a new database: the old file stays as it was.
TEST_F(AccessExchangeTest, ExportOnAFullDiskStoresNothingOfTheFailedCommitAndSaysSo) {
  for (int i = 0; i < 60; ++i) {
    Add(templates_, "模板库1", {"名" + std::to_string(i), std::string(3000, 'c')});
  }
  const std::filesystem::path mdb = File("已有.mdb");
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(mdb, &error)) << error;
  {
    auto db = MdbDatabase::Open(mdb, true, &error);
    ASSERT_NE(db, nullptr) << error;
    ASSERT_TRUE(db->AppendRows("Brenvo", {{MdbValue::Null(), MdbValue::Text("旧")}}, &error))
        << error;
  }
  const std::string before = ReadBytes(mdb);
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "into the existing table" : "replacing the file");
    std::string said;
    // The file cannot grow at all: every commit fails.
    ASSERT_TRUE(RunWithFileSizeLimit(
        before.size(),
        [&] {
          AccessExportOptions options;
          options.into_existing = existing;
          options.table = "Brenvo";
          options.title_reference = "#2";
          options.content_reference = "#3";
          StopFlag stop;
          const ExchangeOutcome outcome = ExportAccess(templates_, "模板库1", mdb, options, stop);
          return std::to_string(outcome.count) + "\n" + outcome.error;
        },
        &said));
    EXPECT_TRUE(
        said.starts_with("0\n写入Access数据库失败：已存入 0 条，其余 60 条未存入。\r\n原因："))
        << said;
    EXPECT_NE(said.find("文件超过大小上限"), std::string::npos) << said;
    EXPECT_TRUE(ReadBytes(mdb) == before) << said;
    EXPECT_FALSE(std::filesystem::exists(MdbDatabase::UnpublishedPath(mdb)));
    if (testing::HaveMdbTools()) {
      std::vector<std::vector<std::string>> rows;
      ASSERT_TRUE(testing::ExportTable(mdb, "Brenvo", &rows));
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][1], "旧");
    }
  }
}

// A new database is not where the user will look for it until it is complete: while the
// records go in, the file there is the old one.
TEST_F(AccessExchangeTest, ANewDatabaseAppearsWholeWhenTheExportEnds) {
  for (int i = 0; i < 5; ++i) Add(templates_, "模板库1", {"名" + std::to_string(i), "内容"});
  const std::filesystem::path mdb = File("新.mdb");
  WriteFile(mdb, "the old file");
  StopFlag stop;
  int seen_old = 0;
  const ExchangeOutcome outcome =
      ExportAccess(templates_, "模板库1", mdb, AccessExportOptions(), stop,
                   [&](std::size_t, std::size_t, std::string_view) {
                     seen_old += ReadBytes(mdb) == "the old file" ? 1 : 0;
                   });
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.count, 5u);
  EXPECT_EQ(seen_old, 5);
  EXPECT_FALSE(std::filesystem::exists(MdbDatabase::UnpublishedPath(mdb)));
  std::string error;
  auto db = MdbDatabase::Open(mdb, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::uint64_t rows = 0;
  ASSERT_TRUE(db->CountRows(*db->FindTable("Brenvo"), &rows, &error)) << error;
  EXPECT_EQ(rows, 5u);
}

}  // namespace
}  // namespace brenvo
