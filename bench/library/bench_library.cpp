// scripts/bench library: an element library of 100,000 elements with 1 KB contents (and two
// smaller ones ahead of it), then (a) opening it and listing every undeleted record's name in
// record order, as the tree fill does, and (b) FindElement of 10,000 random names across the
// three active libraries. The baseline does the same with plain SQL on one indexed table per
// library. Best of three runs each, single-threaded.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "composition/element.h"
#include "core/random.h"
#include "core/utf8.h"
#include "library/library_record_list.h"
#include "library/library_stores.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// kLibraries lists the big library last, so base_files.back() and libraries[2] below both mean 大库.
// Each of the two small ones holds kSmallLibrary records.
constexpr int kBigLibrary = 100000;
constexpr int kSmallLibrary = 10000;
constexpr int kLookups = 10000;
const char* const kLibraries[] = {"小库甲", "小库乙", "大库"};

struct Spec {
  std::string name;
  int size;
};

// Appends a random count of CJK ideographs from U+4E00 upward, the count coming from IntBetween(2,
// 6). MakeRecords appends the record index, so names within one library never repeat.
std::string ElementName(Random& random) {
  std::string name;
  const auto chars = random.IntBetween(2, 6);
  for (std::int64_t c = 0; c < chars; ++c) {
    AppendUtf8(name, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
  }
  return name;
}

// Appends random ideographs of 3 UTF-8 bytes each, with a CRLF after about one in twelve, until
// the text reaches 1024 bytes. The last step can overshoot by up to five, so contents run from
// 1024 to 1028 bytes.
std::string Content(Random& random) {
  std::string text;
  while (text.size() < 1024) {
    AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
    if (random.Below(12) == 0) text += "\r\n";
  }
  return text;
}

// Every library's records: name, content, deleted (one in 20 is marked).
struct Record {
  std::string name;
  std::string content;
  bool deleted;
};

// The index suffix keeps names unique inside a library. Random calls run name, content, then
// deleted for each record, so reordering them changes every library and every lookup name.
std::vector<Record> MakeRecords(Random& random, int size) {
  std::vector<Record> records;
  records.reserve(size);
  for (int i = 0; i < size; ++i) {
    records.push_back(
        {ElementName(random) + std::to_string(i), Content(random), random.Below(20) == 0});
  }
  return records;
}

// Writes fields 1 to 4 as name, content, 0 and the same settings text the baseline stores, all in
// one batch. A deleted record is written and then deleted, so deleted and live records interleave
// in record order as the baseline's flagged rows do. Any failing step returns false before
// CommitBatch.
bool BuildOurs(const fs::path& dir, const char* name, const std::vector<Record>& records) {
  LibraryStore store;
  if (!store.SetDirectory(dir) || !store.CreateLibrary(name, kElementDeclaration) ||
      !store.OpenLibrary(name) || !store.BeginBatch()) {
    return false;
  }
  for (const Record& r : records) {
    if (!store.AddBlankRecord() || !store.WriteField(1, r.name) ||
        !store.WriteField(2, r.content) || !store.WriteField(3, std::int64_t{0}) ||
        !store.WriteField(4, std::string("\r\n┊?┊真"))) {
      return false;
    }
    if (r.deleted && !store.DeleteRecord()) return false;
  }
  return store.CommitBatch();
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Builds one table indexed on name. BEGIN runs in the same Exec, so every insert lands in one
// transaction committed at the end. SQLITE_STATIC suffices because each record's strings outlive
// its step. After a failed step, ok stays false and the short circuit skips later steps.
bool BuildBaseline(const fs::path& file, const std::vector<Record>& records) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  bool ok = Exec(db,
                 "CREATE TABLE elements (id INTEGER PRIMARY KEY, name TEXT, content TEXT,"
                 " kind INTEGER, settings TEXT, deleted INTEGER NOT NULL DEFAULT 0);"
                 " CREATE INDEX elements_name ON elements (name); BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO elements (name, content, kind, settings, deleted)"
                     " VALUES (?, ?, 0, ?, ?)",
                     -1, &insert, nullptr);
  for (const Record& r : records) {
    sqlite3_bind_text(insert, 1, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, r.content.data(), static_cast<int>(r.content.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, "\r\n┊?┊真", -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 4, r.deleted ? 1 : 0);
    ok = ok && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

// Returns the wall time of the fastest of three calls; any real run beats the 1e9 start.
template <typename F>
double BestSeconds(F&& run) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// (a) ours: a fresh store opens the library and lists it as the tree fill does.
std::size_t ListOurs(const fs::path& dir) {
  LibraryStore store;
  store.SetDirectory(dir);
  const auto records = ListLiveRecords(store, "大库");
  return records ? records->size() : 0;
}

// Materialises id and name of every live row in id order, the same set ListOurs must count.
std::size_t ListBaseline(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name FROM elements WHERE deleted = 0 ORDER BY id", -1, &select,
                     nullptr);
  std::vector<std::pair<std::int64_t, std::string>> rows;
  while (sqlite3_step(select) == SQLITE_ROW) {
    rows.emplace_back(sqlite3_column_int64(select, 0),
                      std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(select, 1))));
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return rows.size();
}

// (b) the baseline's lookup: the first undeleted record of that name, library by library.
class BaselineLookup {
 public:
  // Holds one connection and one prepared statement per file, in kLibraries order, for the
  // object's life. A lookup then only binds, steps and resets.
  explicit BaselineLookup(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
      sqlite3* db = nullptr;
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
      sqlite3_stmt* find = nullptr;
      sqlite3_prepare_v2(db,
                         "SELECT name, content, kind, settings FROM elements"
                         " WHERE name = ? AND deleted = 0 ORDER BY id LIMIT 1",
                         -1, &find, nullptr);
      dbs_.push_back(db);
      finds_.push_back(find);
    }
  }
  ~BaselineLookup() {
    for (auto* find : finds_) sqlite3_finalize(find);
    for (auto* db : dbs_) sqlite3_close(db);
  }

  // Tries the libraries in order and returns the first live match, resetting the statement so it
  // can be bound again. For example, a name held only by 大库 first costs one empty step in each
  // small library.
  std::optional<LibraryRecord> Find(const std::string& name) {
    for (sqlite3_stmt* find : finds_) {
      sqlite3_bind_text(find, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
      std::optional<LibraryRecord> found;
      if (sqlite3_step(find) == SQLITE_ROW) {
        LibraryRecord record;
        record.name = reinterpret_cast<const char*>(sqlite3_column_text(find, 0));
        record.content = reinterpret_cast<const char*>(sqlite3_column_text(find, 1));
        record.kind = sqlite3_column_int(find, 2);
        record.settings = reinterpret_cast<const char*>(sqlite3_column_text(find, 3));
        found = std::move(record);
      }
      sqlite3_reset(find);
      if (found) return found;
    }
    return std::nullopt;
  }

 private:
  std::vector<sqlite3*> dbs_;
  std::vector<sqlite3_stmt*> finds_;
};

// Both trees are removed and rebuilt every time. The one seeded generator feeds the records and
// then the lookup names, so both are identical in every run.
int Run(const fs::path& work) {
  const fs::path ours_dir = work / "ours";
  const fs::path base_dir = work / "baseline";
  fs::remove_all(ours_dir);
  fs::remove_all(base_dir);
  fs::create_directories(ours_dir);
  fs::create_directories(base_dir);

  Random random;
  random.Seed(2026);
  std::vector<std::vector<Record>> libraries;
  std::vector<fs::path> base_files;
  const auto build_start = Clock::now();
  for (const char* name : kLibraries) {
    const int size = std::string_view(name) == "大库" ? kBigLibrary : kSmallLibrary;
    libraries.push_back(MakeRecords(random, size));
    base_files.push_back(base_dir / (std::string(name) + ".db"));
    if (!BuildOurs(ours_dir, name, libraries.back()) ||
        !BuildBaseline(base_files.back(), libraries.back())) {
      std::fprintf(stderr, "bench_library: building %s failed\n", name);
      return 1;
    }
  }
  std::printf("built %d + %d + %d elements of 1 KB in %.1f s\n", kSmallLibrary, kSmallLibrary,
              kBigLibrary, std::chrono::duration<double>(Clock::now() - build_start).count());

  std::size_t listed_ours = 0;
  std::size_t listed_base = 0;
  const double list_ours = BestSeconds([&] { listed_ours = ListOurs(ours_dir); });
  const double list_base = BestSeconds([&] { listed_base = ListBaseline(base_files.back()); });
  // The counts must agree, and zero is refused too, since ListOurs returns 0 when listing fails.
  if (listed_ours != listed_base || listed_ours == 0) {
    std::fprintf(stderr, "bench_library: listings differ (%zu vs %zu)\n", listed_ours, listed_base);
    return 1;
  }

  // Names from all three libraries (the big one most), and one in ten that none holds.
  std::vector<std::string> wanted;
  wanted.reserve(kLookups);
  // One in ten names exists in no library. Of the rest, one in five goes to a small library
  // (Below(2) picks which) and the others to the big one. Any record may be picked, deleted ones
  // included; such a name must then be missed by both lookups alike.
  for (int i = 0; i < kLookups; ++i) {
    if (random.Below(10) == 0) {
      wanted.push_back("无此元素" + std::to_string(i));
    } else {
      const auto& library = libraries[random.Below(5) == 0 ? random.Below(2) : 2];
      wanted.push_back(library[random.Below(library.size())].name);
    }
  }

  LibraryStore store;
  store.SetDirectory(ours_dir);
  std::vector<LibraryRecordList> lists;
  // Pointers go into active only after lists is complete, because growing the vector could move
  // its elements. Their order matches the baseline's files.
  for (const char* name : kLibraries) lists.emplace_back(store, name);
  ActiveElementLibraries active;
  for (const auto& list : lists) {
    list.IsReadable();  // a run opens its libraries before it looks anything up
    active.push_back(&list);
  }
  BaselineLookup baseline(base_files);
  std::size_t found_ours = 0;
  std::size_t found_base = 0;
  std::size_t content_ours = 0;
  std::size_t content_base = 0;
  const double find_ours = BestSeconds([&] {
    found_ours = content_ours = 0;
    for (const std::string& name : wanted) {
      if (const auto element = FindElement(active, name)) {
        ++found_ours;
        content_ours += element->content.size();
      }
    }
  });
  const double find_base = BestSeconds([&] {
    found_base = content_base = 0;
    for (const std::string& name : wanted) {
      if (const auto record = baseline.Find(name)) {
        ++found_base;
        content_base += record->content.size();
      }
    }
  });
  // Matching found counts and summed content sizes check that both sides returned the same
  // records.
  if (found_ours != found_base || content_ours != content_base) {
    std::fprintf(stderr, "bench_library: lookups differ (%zu vs %zu found)\n", found_ours,
                 found_base);
    return 1;
  }

  // Microseconds per lookup: for example, 0.05 s for 10,000 lookups gives 5 us.
  const double per_ours = find_ours / kLookups * 1e6;
  const double per_base = find_base / kLookups * 1e6;
  std::printf("(a) open and list %zu live names of %d: %.1f ms vs sql %.1f ms\n", listed_ours,
              kBigLibrary, list_ours * 1e3, list_base * 1e3);
  std::printf(
      "(b) FindElement of %d names (%zu found) across 3 libraries: %.2f us vs sql %.2f us\n",
      kLookups, found_ours, per_ours, per_base);
  // These ratios are baseline over ours, so a value above 1 means ours is faster.
  std::printf("library list: %.1f ms vs sql: %.1f ms ratio %.2f\n", list_ours * 1e3,
              list_base * 1e3, list_base / list_ours);
  std::printf("library: %.2f us/lookup vs sql: %.2f us/lookup ratio %.2f\n", per_ours, per_base,
              per_base / per_ours);
  return 0;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  // Without an argument, the work goes into bench_library under the temporary directory, where Run
  // clears its ours and baseline folders.
  const std::filesystem::path work = argc > 1
                                         ? std::filesystem::path(argv[1])
                                         : std::filesystem::temp_directory_path() / "bench_library";
  return brenvo::Run(work);
}
