#ifndef BRENVO_MDB_MDB_INTERNAL_H_
#define BRENVO_MDB_MDB_INTERNAL_H_

// The engine behind MdbDatabase: table definitions as stored, row decoding and encoding,
// usage maps and index trees. Not part of the public interface.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/page_file.h"

namespace brenvo::jet {

bool Fail(std::string* error, std::string message);

struct RealIndex {
  std::vector<std::pair<int, bool>> columns;  // column number, ascending
  std::uint32_t used_pages = 0;               // pointer to the index's usage map row
  std::uint32_t root = 0;                     // first page of the tree
  std::uint8_t flags = 0;
  std::size_t definition_offset = 0;          // where its 52 bytes start in the definition
};

struct LogicalIndex {
  std::string name;
  std::uint32_t real_index = 0;
  std::uint8_t type = 0;  // 1 primary key, 2 foreign key
};

struct TableDef {
  MdbTable info;
  std::uint32_t page = 0;
  std::vector<std::uint8_t> bytes;    // the definition assembled from its pages
  std::vector<std::uint32_t> pages;   // the pages it spans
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
};

// An index entry: the key bytes as the tree orders them, and the row they point to.
struct IndexEntry {
  std::string key;
  std::uint32_t page = 0;
  std::uint8_t row = 0;
  std::string Bytes() const;
  bool operator<(const IndexEntry& o) const;
};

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
  bool DecodeRow(const TableDef& def, const std::uint8_t* row, std::size_t size, MdbRow* out,
                 std::string* error) const;
  bool ReadUsageMap(std::uint32_t pointer, std::vector<std::uint32_t>* pages,
                    std::string* error) const;
  // Visits every live row (page, row number on it, bytes) in storage order.
  bool ForEachStoredRow(
      const TableDef& def,
      const std::function<bool(std::uint32_t, int, const std::uint8_t*, std::size_t)>& visit,
      std::string* error) const;

  // Index trees (mdb_index.cpp).
  bool ReadIndexEntries(const TableDef& def, const RealIndex& index,
                        std::vector<IndexEntry>* entries, std::string* error) const;

 private:
  PageFile file_;
};

}  // namespace brenvo::jet

#endif  // BRENVO_MDB_MDB_INTERNAL_H_
