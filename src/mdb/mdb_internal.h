#ifndef BRENVO_MDB_MDB_INTERNAL_H_
#define BRENVO_MDB_MDB_INTERNAL_H_

// The engine behind MdbDatabase: table definitions as stored, row decoding and encoding,
// usage maps and index trees. Not part of the public interface.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/page_file.h"

namespace brenvo::jet {

bool Fail(std::string* error, std::string message);

// Values (mdb_values.cpp). Types stored among a row's fixed-length values (booleans in its
// null mask).
bool IsFixedSizeType(MdbType type);
// The text of a value given for a text, memo or binary column.
std::string ValueText(const MdbValue& v);
// Whether a value can be stored in a column (texts are converted to the column's type).
bool CheckValue(const MdbColumn& col, const MdbValue& value, std::string* why);
// The stored bytes of a value for a column of a fixed-size type (a boolean gives 0 or 1).
bool EncodeFixedValue(const MdbColumn& col, const MdbValue& v, std::uint8_t* f, std::string* error);

// Applies the Required and AllowZeroLength properties held in a table's LvProp value (its
// row in the catalog) to the columns they name; what cannot be read changes nothing.
void ApplyColumnProperties(std::string_view lvprop, std::vector<MdbColumn>* columns);

// A row's values without copies.
using RowView = std::vector<const MdbValue*>;
RowView ViewOf(const MdbRow& row);

struct RealIndex {
  std::vector<std::pair<int, bool>> columns;  // column number, ascending
  std::uint32_t used_pages = 0;               // pointer to the index's usage map row
  std::uint32_t root = 0;                     // first page of the tree
  std::uint8_t flags = 0;                     // 0x01 unique, 0x02 ignores nulls, 0x08 required
  std::size_t definition_offset = 0;          // where its 52 bytes start in the definition
};

struct LogicalIndex {
  std::string name;
  std::uint32_t real_index = 0;
  std::uint8_t type = 0;  // 1 primary key, 2 foreign key
};

struct LongValueMaps {
  int column_number = 0;
  std::uint32_t used_pages = 0;
  std::uint32_t free_pages = 0;
};

struct TableDef {
  MdbTable info;
  std::uint32_t page = 0;
  std::vector<std::uint8_t> bytes;   // the definition assembled from its pages
  std::vector<std::uint32_t> pages;  // the pages it spans
  std::uint8_t table_type = 0;
  std::uint16_t max_columns = 0;
  std::uint16_t var_columns = 0;
  std::uint16_t column_count = 0;
  std::uint32_t logical_index_count = 0;
  std::uint32_t real_index_count = 0;
  std::uint32_t used_pages = 0;
  std::uint32_t free_pages = 0;
  std::uint32_t row_count = 0;
  std::uint32_t next_auto_number = 0;
  std::vector<RealIndex> real_indexes;
  std::vector<LogicalIndex> logical_indexes;
  std::vector<LongValueMaps> long_value_maps;
  // Pages with room, used while appending.
  std::uint32_t current_data_page = 0;
  std::map<int, std::uint32_t> current_lval_page;  // by column number
  bool recounted = false;  // the row count was put right (see Engine::TableCheck)
};

// The name of a real index (of the logical index that uses it), or "#n" when none names it.
std::string RealIndexName(const TableDef& def, std::size_t real_index);

// An index entry: the key bytes as the tree orders them, and the row they point to.
struct IndexEntry {
  std::string key;
  std::uint32_t page = 0;
  std::uint8_t row = 0;
  std::string Bytes() const;
  bool operator<(const IndexEntry& o) const;
};

// An enforced relationship in which a table refers to another (or to itself): every new row
// whose columns of the relationship hold no null must find their values as a key of the
// referenced table. Keys compare as Access compares them: texts as their keys in the General
// sort order (letter case aside), numbers by value whatever their type.
struct Reference {
  std::string name;                  // the relationship's
  std::vector<std::size_t> columns;  // positions among the referring table's columns
  std::string referenced_table;
  std::vector<std::string> referenced_columns;  // names
  bool self = false;                            // the table refers to itself
  // The referenced table's index over exactly the related columns, when it has one whose
  // keys we form: a key is looked up there. Else `keys` holds the referenced table's keys
  // (AppendMatchKey), read once for the rows appended together.
  const TableDef* index_table = nullptr;
  std::size_t real_index = 0;
  std::vector<std::size_t> referenced_positions;  // among the referenced table's columns
  std::unordered_set<std::string> keys;
};

// The form in which two values of related columns are compared; false for a null.
bool AppendMatchKey(const MdbColumn& col, const MdbValue& value, std::string* key);

// Where the entries of an index tree are: its pages level by level, from the leaves up to
// the root alone, each level in key order. A leaf counts its entries, a node its children
// (the pages of the level below, in order); every node entry is the last entry of its child's
// subtree followed by the child's page, and the leaves are all at one depth.
struct IndexTreePage {
  std::uint32_t number = 0;
  std::size_t count = 0;
};
using IndexLayout = std::vector<std::vector<IndexTreePage>>;

class Engine {
 public:
  PageFile& file() { return file_; }
  const PageFile& file() const { return file_; }
  std::uint32_t PageCount() const { return file_.PageCount(); }
  bool ReadPage(std::uint32_t n, MdbPage* out, std::string* error) const {
    return file_.ReadPage(n, out, error);
  }

  bool LoadDefinition(std::uint32_t page, TableDef* def, std::string* error) const;
  bool RowBounds(const MdbPage& page, int row, std::size_t* start, std::size_t* end,
                 std::uint16_t* flags) const;
  bool ReadRowBytes(std::uint32_t pointer, std::string* out, std::string* error) const;
  bool ReadLongValue(const std::uint8_t* field, std::size_t size, std::string* out,
                     std::string* error) const;
  bool DecodeFixed(const MdbColumn& col, const std::uint8_t* p, std::size_t avail, MdbValue* v,
                   std::string* error) const;
  // `wanted` (by position among the table's columns), when given, limits the values decoded;
  // the others are left null, or with `check_others` only checked (their long values read
  // but not decoded, so a memo's text is not converted).
  bool DecodeRow(const TableDef& def, const std::uint8_t* row, std::size_t size, MdbRow* out,
                 std::string* error, const std::vector<bool>* wanted = nullptr,
                 bool check_others = false) const;
  bool ReadUsageMap(std::uint32_t pointer, std::vector<std::uint32_t>* pages,
                    std::string* error) const;
  // Visits every live row (page, row number on it, bytes) in storage order. A row that moved
  // to another page keeps the address it was written at, the one its index entries name.
  bool ForEachStoredRow(
      const TableDef& def,
      const std::function<bool(std::uint32_t, int, const std::uint8_t*, std::size_t)>& visit,
      std::string* error) const;
  // ForEachStoredRow for reading a table: once every row was visited, their number must be
  // the one the definition records. Fewer means rows the scan cannot see (a page or a row
  // flag damaged), more a deleted row come back; either is an error, after the visits.
  bool ForEachTableRow(
      const TableDef& def,
      const std::function<bool(std::uint32_t, int, const std::uint8_t*, std::size_t)>& visit,
      std::string* error) const;
  // Why `rows` rows found disagree with the count the definition records, or empty.
  static std::string RowCountDisagreement(const TableDef& def, std::uint64_t rows);

  // Index trees (mdb_index.cpp). `layout`, when given, receives the tree's layout, or
  // nothing when the tree is not one that entries can be inserted into (see IndexLayout).
  bool ReadIndexEntries(const TableDef& def, const RealIndex& index,
                        std::vector<IndexEntry>* entries, std::vector<std::uint32_t>* pages,
                        std::string* error, IndexLayout* layout = nullptr) const;
  // Why an index cannot be kept up to date by us, or empty when it can.
  std::string IndexRefusal(const TableDef& def, const RealIndex& index) const;
  // Whether an index holds an entry for the row: one that ignores nulls leaves out the rows
  // whose key columns are all null.
  static bool IndexListsRow(const TableDef& def, const RealIndex& index, const RowView& row);
  // The key of a row in an index; false, with the reason, when a text in it has no place in
  // the sort order.
  bool IndexKey(const TableDef& def, const RealIndex& index, const RowView& row, std::string* key,
                std::string* error) const;
  // What a table's rows call for, from one pass over them that decodes only key and
  // AutoNumber values: for each real index whose keys we can form, one entry per row in
  // order (none for the others); the number of rows; the highest AutoNumber in use.
  struct RowSummary {
    std::vector<std::vector<IndexEntry>> index_entries;
    std::uint64_t rows = 0;
    std::uint32_t highest_auto_number = 0;
  };
  // With `whole_rows` every value of every row is checked, long values read through, so that
  // a row that cannot be read fails the pass.
  bool SummarizeRows(const TableDef& def, RowSummary* summary, std::string* error,
                     bool whole_rows = false) const;
  // How an index as stored differs from the entries its rows call for ("holds 3 entries
  // for 2 rows"), or empty when it holds exactly those.
  static std::string IndexDifference(const std::vector<IndexEntry>& stored,
                                     const std::vector<IndexEntry>& expected);
  // An index as we last read or wrote it.
  struct CachedIndex {
    // The entries in order, by leaf: leaves[k] are those of page layout[0][k]. All in one
    // list while the layout is not known.
    std::vector<std::vector<IndexEntry>> leaves;
    std::vector<std::uint32_t> pages;  // every page of its tree
    IndexLayout layout;                // empty until known: the next write rebuilds the tree
    std::size_t distinct = 0;          // distinct keys among the entries
    // Whether an entry has this key.
    bool HasKey(const std::string& key) const;
  };
  // An index as read (ReadIndexEntries), in the form appends keep.
  static CachedIndex CacheIndex(std::vector<IndexEntry> entries, std::vector<std::uint32_t> pages,
                                IndexLayout layout);
  // Puts `added` (in order, none of them in the index yet) into the index: each entry goes
  // into the leaf it belongs in, a leaf that overflows is split, and the nodes above take
  // the new leaves (splitting in turn, up to a new root). Only the pages that change are
  // written. A tree whose layout is not known is rebuilt whole, reusing its pages.
  bool InsertIndexEntries(TableDef* def, std::size_t real_index, std::vector<IndexEntry> added,
                          CachedIndex* index, std::string* error);
  // Rewrites an index tree to hold `index->entries`, reusing the tree's pages.
  bool RebuildIndex(TableDef* def, std::size_t real_index, CachedIndex* index, std::string* error);
  bool FinishIndexWrite(TableDef* def, std::size_t real_index, const CachedIndex& index,
                        std::string* error);
  // Index entries kept between appends, so that the trees need not be read again; dropped
  // whenever an append fails.
  void ForgetIndexes(std::uint32_t table_page) { index_cache_.erase(table_page); }

  // Writing (mdb_writer.cpp). All changes stay in the open transaction.
  // Why rows cannot be appended to the table at all (its column or index types, the file
  // open for reading); cheap, from the definition alone.
  std::string AppendRefusal(const TableDef& def) const;
  // What appending relies on, checked against the table as stored: every row decodes, its
  // long values with it, the rows number what the definition records and every index holds
  // one entry per row, with the row's key, in order. Checked once per table while the file is open
  // (our appends keep it so, a failed one is rolled back); the index entries read are kept for the
  // appends. A system table whose definition miscounts its rows (Access leaves some so) is taken as
  // it is: its rows are counted afresh and the count put right by the next append.
  struct TableCheck {
    std::string refusal;  // empty when the table holds together
    std::uint32_t highest_auto_number = 0;
    bool recount = false;  // a system table whose rows number `rows`
    std::uint64_t rows = 0;
  };
  const TableCheck& CheckForAppend(const TableDef& def) const;
  // `references`, when given, are checked for every row (see Reference); a self reference
  // takes in the keys of the rows as they are added.
  bool AppendRows(TableDef* def, const std::vector<MdbRow>& rows,
                  std::vector<std::int64_t>* auto_numbers, std::string* error,
                  std::vector<Reference>* references = nullptr);
  // Whether a row about to be added (`values` by column) finds what it refers to; the
  // reason, naming the relationship and the values, when not.
  bool CheckReferences(const TableDef& def, const RowView& values, std::size_t row_number,
                       std::size_t row_total, std::vector<Reference>* references,
                       std::string* error) const;
  // The entries of an index of a table that holds together (CheckForAppend), read when they
  // are not kept; null when the table is refused or the index cannot be read.
  const CachedIndex* KeptIndex(const TableDef& def, std::size_t real_index) const;
  // A new page at the end of the file, kept out of the free list of the whole file.
  std::uint32_t NewPage(const MdbPage& page);
  bool AddToUsageMap(std::uint32_t pointer, const std::vector<std::uint32_t>& add,
                     const std::vector<std::uint32_t>& remove, std::string* error);
  bool WriteDefinitionBytes(const TableDef& def, std::size_t offset, const std::uint8_t* data,
                            std::size_t size, std::string* error);
  // Puts a row on a data or long-value page with room for it; its pointer in `pointer`.
  // `long_value_column` is the column number of a memo or OLE value, -1 for a table row.
  // `prefix` (may be empty) is stored in front of the row's bytes.
  bool StoreRow(TableDef* def, int long_value_column, std::string_view prefix, std::string_view row,
                std::uint32_t* pointer, std::string* error);
  // `values` points at one value per column (null pointers for nulls).
  bool EncodeRow(TableDef* def, const RowView& values, std::vector<std::uint8_t>* row,
                 std::string* error);
  bool EncodeLongValue(TableDef* def, int column_number, const std::string& bytes,
                       std::vector<std::uint8_t>* field, std::string* error);
  // Marks pages added by the transaction as used in the file's free-page map.
  bool UpdateGlobalMap(std::uint32_t first_new_page, std::string* error);

 private:
  PageFile file_;
  // By table definition page. Both only remember what the file holds, so a check (const)
  // may fill them.
  mutable std::map<std::uint32_t, std::vector<CachedIndex>> index_cache_;
  mutable std::map<std::uint32_t, TableCheck> table_checks_;
};

}  // namespace brenvo::jet

#endif  // BRENVO_MDB_MDB_INTERNAL_H_
