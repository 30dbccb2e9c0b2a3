// The Access engine on any file: it opens or refuses it with a message, lists the tables,
// reads every row, checks the indexes, and an append to a copy either takes (and the copy
// reads back with the new row) or is refused and leaves the copy exactly as it was. Opening
// for reading never changes the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mdb/mdb_database.h"
#include "mdb/page_file.h"

namespace {

using brenvo::fuzz::Check;

// Reads every table; per table whether the whole read succeeded and the rows it counted.
struct TableRead {
  bool ok = false;
  std::uint64_t rows = 0;
};

std::vector<TableRead> ReadAll(const brenvo::MdbDatabase& db) {
  std::vector<TableRead> reads;
  for (const brenvo::MdbTable& table : db.tables()) {
    TableRead read;
    std::string error;
    std::uint64_t rows = 0;
    read.ok = db.ForEachRow(
        table,
        [&](const brenvo::MdbRow& row) {
          Check(row.size() <= table.columns.size(), "a row has a value per column at most");
          for (const brenvo::MdbValue& value : row) (void)value.ToText();
          ++rows;
          return rows < 100000;
        },
        &error);
    Check(read.ok || !error.empty(), "a failed read says why");
    read.rows = rows;
    std::uint64_t counted = 0;
    error.clear();
    if (!db.CountRows(table, &counted, &error)) Check(!error.empty(), "a failed count says why");
    std::vector<brenvo::MdbRow> range;
    error.clear();
    if (!db.ReadRowRange(table, 1, 2, &range, &error))
      Check(!error.empty(), "a failed range read says why");
    Check(range.size() <= 2, "a range read gives at most the rows asked for");
    int checked = 0;
    error.clear();
    if (!db.VerifyIndexes(table, &checked, &error))
      Check(!error.empty(), "a failed index check says why");
    reads.push_back(read);
  }
  return reads;
}

// A row the built-in table and most others take: text in every text column, the rest null.
brenvo::MdbRow RowFor(const brenvo::MdbTable& table) {
  brenvo::MdbRow row;
  for (const brenvo::MdbColumn& column : table.columns) {
    const bool text = column.type == brenvo::MdbType::kText ||
                      column.type == brenvo::MdbType::kMemo;
    row.push_back(text ? brenvo::MdbValue::Text("模糊测试 fuzz") : brenvo::MdbValue::Null());
  }
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path original = brenvo::fuzz::ScratchDir() / "read.mdb";
  const std::filesystem::path copy = brenvo::fuzz::ScratchDir() / "append.mdb";
  std::error_code ignored;
  std::filesystem::remove(brenvo::PageFile::JournalPath(original), ignored);
  std::filesystem::remove(brenvo::PageFile::JournalPath(copy), ignored);
  brenvo::fuzz::WriteFile(original, bytes);
  brenvo::fuzz::WriteFile(copy, bytes);

  std::string error;
  std::vector<TableRead> before;
  std::string table_name;
  {
    auto db = brenvo::MdbDatabase::Open(original, false, &error);
    if (!db) {
      Check(!error.empty(), "a refused file says why");
    } else {
      before = ReadAll(*db);
      for (const brenvo::MdbTable& table : db->tables())
        Check(db->FindTable(table.name) != nullptr, "a listed table is found by its name");
      if (!db->tables().empty()) table_name = db->tables().front().name;
      if (db->FindTable(brenvo::kBuiltInTableName)) table_name = brenvo::kBuiltInTableName;
    }
  }
  Check(brenvo::fuzz::ReadFile(original) == bytes, "opening for reading changes nothing");
  if (table_name.empty()) return 0;

  // An append to the copy.
  std::size_t table_index = 0;
  bool appended = false;
  {
    auto db = brenvo::MdbDatabase::Open(copy, true, &error);
    Check(db != nullptr, "a file that opens for reading opens for appending");
    const brenvo::MdbTable* table = db->FindTable(table_name);
    table_index = static_cast<std::size_t>(table - db->tables().data());
    std::string why;
    const bool can = db->CanAppend(*table, &why);
    Check(can || !why.empty(), "a table that takes no rows says why");
    error.clear();
    appended = db->AppendRows(table_name, {RowFor(*table)}, &error);
    Check(appended || !error.empty(), "a refused append says why");
    if (!can) Check(!appended, "a table that takes no rows takes none");
  }
  Check(!std::filesystem::exists(brenvo::PageFile::JournalPath(copy)),
        "no journal is left behind");
  if (!appended) {
    Check(brenvo::fuzz::ReadFile(copy) == bytes, "a refused append leaves the file as it was");
    return 0;
  }
  // The copy reads back, with one row more where the table read whole before.
  auto db = brenvo::MdbDatabase::Open(copy, false, &error);
  Check(db != nullptr, "a file appended to opens again");
  const std::vector<TableRead> after = ReadAll(*db);
  Check(after.size() == before.size(), "an append keeps the tables");
  if (before[table_index].ok) {
    Check(after[table_index].ok, "a table that read whole reads whole after an append");
    Check(after[table_index].rows == before[table_index].rows + 1, "an append adds its row");
  }
  return 0;
}
