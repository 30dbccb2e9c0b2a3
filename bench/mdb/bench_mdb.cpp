// scripts/bench mdb: 100,000 rows (title of 30 characters, content of 3 KB, description of
// 80 characters) appended to a fresh built-in database in commits of 1,000 rows, then all
// read back. The baseline does the same with SQLite on a table of the same shape, with the
// same durability (rollback journal, synchronous writes); reading is also timed with
// mdb-export on our file when mdbtools is installed. Then each file is opened again and one
// more commit of 1,000 rows appended: the first append to a table opened for writing checks
// that its indexes and row count agree with its rows, once. Last, the titles alone and the
// whole rows are appended to a table with an index on its title (a text key in the General
// sort order) and to the same table without it: in commits of 1,000 rows (with SQLite's cost
// of the same index for comparison), and committed as the program's writers commit
// ("scripts/bench mdb text-key" runs this part alone).

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/utf8.h"
#include "mdb/access_table.h"
#include "mdb/mdb_database.h"
#include "mdb/mdb_internal.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;  // NOLINT
constexpr int kCommit = 1000;

std::string Chinese(Random& random, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) {
    AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
    if (random.Below(40) == 0) text += "，";
  }
  return text;
}

struct Row {
  std::string title, content, description;
};

std::vector<Row> MakeRows() {
  Random random;
  random.Seed(20240229);
  std::vector<Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    Row r;
    for (int c = 0; c < 30; ++c)
      AppendUtf8(r.title, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
    r.content = Chinese(random, 3 * 1024);
    for (int c = 0; c < 80; ++c)
      AppendUtf8(r.description, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
    rows.push_back(std::move(r));
  }
  return rows;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Die(const std::string& what) {
  std::fprintf(stderr, "bench_mdb: %s\n", what.c_str());
  std::exit(1);
}

struct Figures {
  double append_rows_per_s = 0;
  double read_rows_per_s = 0;
  double reopen_append_s = 0;  // opening the full table again and appending one commit
  double check_s = 0;          // of which checking the table before its first append
};

Figures RunOurs(const fs::path& path, const std::vector<Row>& rows) {
  std::string error;
  if (!MdbDatabase::CreateBuiltIn(path, &error)) Die(error);
  auto db = MdbDatabase::Open(path, true, &error);
  if (db == nullptr) Die(error);
  Figures f;
  auto start = Clock::now();
  std::vector<MdbRow> batch;
  for (int i = 0; i < kRows; ++i) {
    batch.push_back({MdbValue::Null(), MdbValue::Text(rows[i].title),
                     MdbValue::Text(rows[i].content), MdbValue::Text(rows[i].description)});
    if (batch.size() == kCommit || i + 1 == kRows) {
      if (!db->AppendRows("Brenvo", batch, &error)) Die(error);
      batch.clear();
    }
  }
  f.append_rows_per_s = kRows / Seconds(start);
  db.reset();

  start = Clock::now();
  db = MdbDatabase::Open(path, false, &error);
  if (db == nullptr) Die(error);
  std::size_t count = 0, bytes = 0;
  if (!db->ForEachRow(
          *db->FindTable("Brenvo"),
          [&](const MdbRow& r) {
            ++count;
            bytes += r[2].text.size();
            return true;
          },
          &error)) {
    Die(error);
  }
  f.read_rows_per_s = static_cast<double>(count) / Seconds(start);
  if (count != kRows || bytes == 0) Die("read back " + std::to_string(count) + " rows");
  db.reset();

  start = Clock::now();
  db = MdbDatabase::Open(path, true, &error);
  if (db == nullptr) Die(error);
  const auto check_start = Clock::now();
  if (!db->CanAppend(*db->FindTable("Brenvo"), &error)) Die(error);
  f.check_s = Seconds(check_start);
  batch.clear();
  for (int i = 0; i < kCommit; ++i) {
    batch.push_back({MdbValue::Null(), MdbValue::Text(rows[i].title),
                     MdbValue::Text(rows[i].content), MdbValue::Text(rows[i].description)});
  }
  if (!db->AppendRows("Brenvo", batch, &error)) Die(error);
  db.reset();
  f.reopen_append_s = Seconds(start);
  return f;
}

// The text-key append: rows appended to a table of the built-in layout with an index on its
// title (a text key in the General sort order), and to the same table without it. The rows
// are either the titles alone or whole articles (title, content, description), as the
// program's Access writers store them.
enum class Shape { kTitles, kArticles };

MdbRow TextKeyRow(const Row& r, Shape shape) {
  if (shape == Shape::kTitles) return {MdbValue::Null(), MdbValue::Text(r.title)};
  return {MdbValue::Null(), MdbValue::Text(r.title), MdbValue::Text(r.content),
          MdbValue::Text(r.description)};
}

// A fresh database holding the table "indexed" and the table "plain".
std::unique_ptr<MdbDatabase> TextKeyDatabase(const fs::path& path) {
  std::string error;
  if (!MdbDatabase::CreateBuiltIn(path, &error)) Die(error);
  auto db = MdbDatabase::Open(path, true, &error);
  if (db == nullptr) Die(error);
  MdbTableSpec indexed = BuiltInTableSpec();
  indexed.name = "indexed";
  MdbNewIndex title;
  title.name = "title";
  title.columns = {1};
  indexed.indexes.push_back(title);
  MdbTableSpec plain = BuiltInTableSpec();
  plain.name = "plain";
  if (!db->CreateTable(indexed, &error) || !db->CreateTable(plain, &error)) Die(error);
  return db;
}

void VerifyTitleIndex(const MdbDatabase& db) {
  std::string error;
  int checked = 0;
  if (!db.VerifyIndexes(*db.FindTable("indexed"), &checked, &error) || checked != 2) Die(error);
}

// In commits of kCommit rows, the two tables taking turns so that both meet the same load on
// the machine; rows per second of each (only the appends are timed).
std::pair<double, double> RunTextKeyFixed(const fs::path& path, const std::vector<Row>& rows,
                                          Shape shape) {
  auto db = TextKeyDatabase(path);
  std::string error;
  double seconds[2] = {0, 0};
  const char* names[2] = {"indexed", "plain"};
  std::vector<MdbRow> batch;
  for (int i = 0; i < kRows; ++i) {
    batch.push_back(TextKeyRow(rows[i], shape));
    if (batch.size() == kCommit || i + 1 == kRows) {
      for (int t = 0; t < 2; ++t) {
        const auto start = Clock::now();
        if (!db->AppendRows(names[t], batch, &error)) Die(error);
        seconds[t] += Seconds(start);
      }
      batch.clear();
    }
  }
  VerifyTitleIndex(*db);
  return {kRows / seconds[0], kRows / seconds[1]};
}

// Committed as the program's writers commit (CommitPacer), each table in a database of its own
// and alone on the machine, in the order indexed, plain, plain, indexed; rows per second of
// each over its two runs (only the appends are timed).
std::pair<double, double> RunTextKeyPaced(const fs::path& path, const std::vector<Row>& rows,
                                          Shape shape) {
  double seconds[2] = {0, 0};
  std::size_t commits[2] = {0, 0};
  for (int t : {0, 1, 1, 0}) {
    auto db = TextKeyDatabase(path);
    const char* name = t == 0 ? "indexed" : "plain";
    std::string error;
    CommitPacer pacer;
    std::vector<MdbRow> batch;
    for (int i = 0; i < kRows; ++i) {
      batch.push_back(TextKeyRow(rows[i], shape));
      pacer.Added(CommitPacer::RowBytes(batch.back()));
      if (pacer.Due() || i + 1 == kRows) {
        const auto start = Clock::now();
        if (!db->AppendRows(name, batch, &error)) Die(error);
        seconds[t] += Seconds(start);
        ++commits[t];
        pacer.Committed();
        batch.clear();
      }
    }
    if (t == 0) VerifyTitleIndex(*db);
  }
  std::printf("  (paced: %zu commits with the index, %zu without, per run)\n", commits[0] / 2,
              commits[1] / 2);
  return {2 * kRows / seconds[0], 2 * kRows / seconds[1]};
}

// The same rows with SQLite at the same durability, an index on the title or none, in commits
// of kCommit rows: what an index costs there, for comparison.
double RunSqliteTextKey(const fs::path& path, const std::vector<Row>& rows, Shape shape,
                        bool indexed);

struct TextKeyFigures {
  std::pair<double, double> fixed[2], paced[2];  // by shape: rows/s with the index, without
  double sqlite_ratio[2] = {0, 0};
};

TextKeyFigures RunTextKey(const fs::path& work, const std::vector<Row>& rows) {
  TextKeyFigures f;
  for (Shape shape : {Shape::kTitles, Shape::kArticles}) {
    const int s = shape == Shape::kTitles ? 0 : 1;
    f.fixed[s] = RunTextKeyFixed(work / "titles.mdb", rows, shape);
    f.paced[s] = RunTextKeyPaced(work / "titles.mdb", rows, shape);
    f.sqlite_ratio[s] = RunSqliteTextKey(work / "titles.sqlite", rows, shape, true) /
                        RunSqliteTextKey(work / "titles.sqlite", rows, shape, false);
  }
  return f;
}

void PrintTextKey(const TextKeyFigures& f) {
  const char* shapes[2] = {"titles alone", "article rows"};
  for (int s = 0; s < 2; ++s) {
    std::printf(
        "text-key append, %s, commits of %d rows: with the index %.0f rows/s, without %.0f "
        "rows/s, ratio %.2f (sqlite's ratio %.2f)\n",
        shapes[s], kCommit, f.fixed[s].first, f.fixed[s].second,
        f.fixed[s].first / f.fixed[s].second, f.sqlite_ratio[s]);
    std::printf(
        "text-key append, %s, commits paced as the writers pace them: with the index %.0f "
        "rows/s, without %.0f rows/s, ratio %.2f\n",
        shapes[s], f.paced[s].first, f.paced[s].second, f.paced[s].first / f.paced[s].second);
  }
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    Die(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A fresh SQLite file with the durability of our journal (rollback journal, synchronous
// writes) and a table of the built-in shape, with an index on its title when asked; the
// statement that inserts a row into it.
sqlite3* OpenSqliteTable(const fs::path& path, bool title_index, sqlite3_stmt** insert) {
  fs::remove(path);
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                     "CREATE TABLE Brenvo(编号 INTEGER PRIMARY KEY AUTOINCREMENT, 标题 TEXT, 内容 "
                     "TEXT, 描述 TEXT);",
                     nullptr, nullptr, nullptr),
        db, "create");
  if (title_index) {
    Check(sqlite3_exec(db, "CREATE INDEX 标题索引 ON Brenvo(标题)", nullptr, nullptr, nullptr), db,
          "index");
  }
  Check(sqlite3_prepare_v2(db, "INSERT INTO Brenvo(标题, 内容, 描述) VALUES (?, ?, ?)", -1, insert,
                           nullptr),
        db, "prepare");
  return db;
}

// Inserts the rows (their titles alone, or whole) in commits of kCommit; rows per second.
double AppendWithSqlite(sqlite3* db, sqlite3_stmt* insert, const std::vector<Row>& rows,
                        Shape shape) {
  const auto start = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    if (i % kCommit == 0) Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_bind_text(insert, 1, rows[i].title.data(), static_cast<int>(rows[i].title.size()),
                      SQLITE_STATIC);
    if (shape == Shape::kArticles) {
      sqlite3_bind_text(insert, 2, rows[i].content.data(), static_cast<int>(rows[i].content.size()),
                        SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, rows[i].description.data(),
                        static_cast<int>(rows[i].description.size()), SQLITE_STATIC);
    }
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
    if ((i + 1) % kCommit == 0 || i + 1 == kRows)
      Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  }
  return kRows / Seconds(start);
}

Figures RunSqlite(const fs::path& path, const std::vector<Row>& rows) {
  sqlite3_stmt* insert = nullptr;
  sqlite3* db = OpenSqliteTable(path, false, &insert);
  Figures f;
  f.append_rows_per_s = AppendWithSqlite(db, insert, rows, Shape::kArticles);
  sqlite3_finalize(insert);
  sqlite3_close(db);

  auto start = Clock::now();
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
  sqlite3_stmt* select = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT 编号, 标题, 内容, 描述 FROM Brenvo", -1, &select, nullptr),
        db, "prepare");
  std::size_t count = 0, bytes = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    // Copies the texts out, as our reader hands over owned strings.
    std::string title(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
    std::string content(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)));
    std::string description(reinterpret_cast<const char*>(sqlite3_column_text(select, 3)));
    bytes += content.size();
    ++count;
  }
  f.read_rows_per_s = static_cast<double>(count) / Seconds(start);
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (count != kRows || bytes == 0) Die("sqlite read back " + std::to_string(count) + " rows");

  start = Clock::now();
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN", nullptr,
                     nullptr, nullptr),
        db, "begin");
  Check(sqlite3_prepare_v2(db, "INSERT INTO Brenvo(标题, 内容, 描述) VALUES (?, ?, ?)", -1, &insert,
                           nullptr),
        db, "prepare");
  for (int i = 0; i < kCommit; ++i) {
    sqlite3_bind_text(insert, 1, rows[i].title.data(), static_cast<int>(rows[i].title.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, rows[i].content.data(), static_cast<int>(rows[i].content.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, rows[i].description.data(),
                      static_cast<int>(rows[i].description.size()), SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_finalize(insert);
  sqlite3_close(db);
  f.reopen_append_s = Seconds(start);
  return f;
}

double RunSqliteTextKey(const fs::path& path, const std::vector<Row>& rows, Shape shape,
                        bool indexed) {
  sqlite3_stmt* insert = nullptr;
  sqlite3* db = OpenSqliteTable(path, indexed, &insert);
  const double rate = AppendWithSqlite(db, insert, rows, shape);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  fs::remove(path);
  return rate;
}

double RunMdbExport(const fs::path& path) {
  if (std::system("command -v mdb-export >/dev/null 2>&1") != 0) return 0;
  const auto start = Clock::now();
  const std::string command = "mdb-export '" + path.string() + "' Brenvo > /dev/null";
  if (std::system(command.c_str()) != 0) return 0;
  return kRows / Seconds(start);
}

// ---- Appends into a table in an enforced relationship ----------------------------------

// The folder of databases written by Access, or empty.
fs::path FixtureDir() {
  const char* named = std::getenv("BRENVO_MDB_FIXTURES");
  for (const fs::path dir :
       {named != nullptr && *named != '\0' ? fs::path(named) : fs::path(),
        fs::path("../shared/fixtures/mdb"), fs::path("../../shared/fixtures/mdb")}) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(dir / "indexTestV2000.mdb", ec)) return dir;
  }
  return {};
}

// Marks every relationship of a file as not enforced (grbit 0x2), in place.
void UnenforceRelationships(const fs::path& path) {
  jet::Engine engine;
  std::string error;
  if (!engine.file().Open(path, true, &error)) Die(error);
  jet::TableDef catalog, rel;
  if (!engine.LoadDefinition(2, &catalog, &error)) Die(error);
  auto column = [](const jet::TableDef& def, const char* name) {
    std::size_t k = 0;
    while (k < def.info.columns.size() && def.info.columns[k].name != name) ++k;
    return k;
  };
  std::uint32_t rel_page = 0;
  MdbRow values;
  engine.ForEachStoredRow(
      catalog,
      [&](std::uint32_t, int, const std::uint8_t* row, std::size_t size) {
        if (engine.DecodeRow(catalog, row, size, &values, &error) &&
            values[column(catalog, "Name")].text == "MSysRelationships") {
          rel_page = static_cast<std::uint32_t>(values[column(catalog, "Id")].integer) & 0xFFFFFF;
        }
        return true;
      },
      &error);
  if (rel_page == 0 || !engine.LoadDefinition(rel_page, &rel, &error)) Die("no MSysRelationships");
  const int grbit = rel.info.columns[column(rel, "grbit")].fixed_offset;
  std::vector<std::pair<std::uint32_t, std::size_t>> at;
  engine.ForEachStoredRow(
      rel,
      [&](std::uint32_t page, int row, const std::uint8_t*, std::size_t) {
        MdbPage data;
        std::size_t start = 0, end = 0;
        std::uint16_t flags = 0;
        if (engine.ReadPage(page, &data, &error) &&
            engine.RowBounds(data, row, &start, &end, &flags))
          at.push_back({page, start + 2 + static_cast<std::size_t>(grbit)});
        return true;
      },
      &error);
  for (const auto& [page, offset] : at) {
    MdbPage* data = engine.file().PageForWrite(page, &error);
    if (data == nullptr) Die(error);
    (*data)[offset] |= 0x02;
  }
  if (!engine.file().Commit(&error)) Die(error);
}

// Rows per second appended to indexTestV2000.mdb's Table1, whose otherfk1 refers to
// Table2.id, after 100,000 rows went into Table2; the same with the relationships not
// enforced. {with, without}; {0, 0} when the fixtures are missing.
std::pair<double, double> RunRelationship(const fs::path& work) {
  const fs::path fixtures = FixtureDir();
  if (fixtures.empty()) return {0, 0};
  constexpr int kParents = 100000, kChildren = 50000;
  double rate[2] = {0, 0};
  for (int enforced = 1; enforced >= 0; --enforced) {
    const fs::path path = work / (enforced ? "related.mdb" : "unrelated.mdb");
    fs::remove(path);
    fs::remove(PageFile::JournalPath(path));
    fs::copy_file(fixtures / "indexTestV2000.mdb", path);
    if (!enforced) UnenforceRelationships(path);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    if (db == nullptr) Die(error);
    std::vector<MdbRow> batch;
    for (int i = 0; i < kParents; ++i) {
      batch.push_back({MdbValue::Integer(1000 + i), MdbValue::Text("父" + std::to_string(i))});
      if (batch.size() == 10000) {
        if (!db->AppendRows("Table2", batch, &error)) Die(error);
        batch.clear();
      }
    }
    db.reset();
    db = MdbDatabase::Open(path, true, &error);
    if (db == nullptr) Die(error);
    Random random;
    random.Seed(7);
    const auto start = Clock::now();
    for (int i = 0; i < kChildren; ++i) {
      batch.push_back({MdbValue::Integer(5000 + i),
                       MdbValue::Integer(1000 + static_cast<std::int64_t>(random.Below(kParents))),
                       MdbValue::Null(), MdbValue::Text("子" + std::to_string(i)),
                       MdbValue::Integer(0)});
      if (batch.size() == kCommit) {
        if (!db->AppendRows("Table1", batch, &error)) Die(error);
        batch.clear();
      }
    }
    rate[enforced] = kChildren / Seconds(start);
  }
  return {rate[1], rate[0]};
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  fs::create_directories(work);
  const auto rows = brenvo::MakeRows();
  if (argc > 2 && std::string(argv[2]) == "text-key") {
    // The text-key append alone; its headline is the article rows paced as the writers pace
    // them, the way the program stores articles.
    const auto f = brenvo::RunTextKey(work, rows);
    brenvo::PrintTextKey(f);
    std::printf("mdb: %.0f rows/s with a text-key index vs without: %.0f rows/s ratio %.2f\n",
                f.paced[1].first, f.paced[1].second, f.paced[1].first / f.paced[1].second);
    return 0;
  }
  const auto ours = brenvo::RunOurs(work / "bench.mdb", rows);
  const auto sqlite = brenvo::RunSqlite(work / "bench.sqlite", rows);
  const double export_rate = brenvo::RunMdbExport(work / "bench.mdb");
  const auto text_key = brenvo::RunTextKey(work, rows);
  const auto related = brenvo::RunRelationship(work);
  std::printf("file: %.1f MB (mdb), %.1f MB (sqlite)\n",
              static_cast<double>(fs::file_size(work / "bench.mdb")) / 1e6,
              static_cast<double>(fs::file_size(work / "bench.sqlite")) / 1e6);
  std::printf("read:   mdb %.0f rows/s, sqlite %.0f rows/s, mdb-export %.0f rows/s\n",
              ours.read_rows_per_s, sqlite.read_rows_per_s, export_rate);
  std::printf("append: mdb %.0f rows/s, sqlite %.0f rows/s\n", ours.append_rows_per_s,
              sqlite.append_rows_per_s);
  std::printf(
      "reopen the %d rows and append %d: mdb %.0f ms (checking the table %.0f ms), "
      "sqlite %.0f ms\n",
      brenvo::kRows, brenvo::kCommit, ours.reopen_append_s * 1e3, ours.check_s * 1e3,
      sqlite.reopen_append_s * 1e3);
  std::printf(
      "first append after open: checking the table's %d rows (every row decoded, its "
      "long values read) %.0f ms\n",
      brenvo::kRows, ours.check_s * 1e3);
  if (related.first > 0) {
    std::printf(
        "child rows appended (Table1, in commits of %d) with 100000 parent rows: enforced "
        "relationship %.0f rows/s vs not enforced %.0f rows/s ratio %.2f\n",
        brenvo::kCommit, related.first, related.second, related.first / related.second);
  } else {
    std::printf(
        "child rows in a relationship: skipped (fixtures ../shared/fixtures/mdb missing)\n");
  }
  brenvo::PrintTextKey(text_key);
  std::printf("mdb: %.0f rows/s vs sqlite: %.0f rows/s ratio %.2f\n", ours.append_rows_per_s,
              sqlite.append_rows_per_s, ours.append_rows_per_s / sqlite.append_rows_per_s);
  return 0;
}
