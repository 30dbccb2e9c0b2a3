#ifndef BRENVO_MDB_MDB_CREATE_H_
#define BRENVO_MDB_MDB_CREATE_H_

// Building blocks of a new database file. Not part of the public interface.

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/mdb_database.h"
#include "mdb/mdb_internal.h"
#include "mdb/page_file.h"

namespace brenvo::jet {

struct NewColumn {
  std::string name;
  MdbType type;
  std::uint8_t flags;  // 0x01 fixed length, 0x02 nullable, 0x04 AutoNumber
  std::uint8_t extra_flags;
  int length;
};

struct NewIndex {
  std::string name;
  std::vector<int> columns;  // column numbers
  bool descending = false;   // every column in descending order
  bool primary_key = false;
  std::uint8_t flags = 0;  // 0x80 always, 0x01 unique, 0x02 ignores nulls, 0x08 required
  std::uint32_t used_pages = 0;
  std::uint32_t root = 0;
};

struct NewTable {
  std::string name;
  bool system = false;
  std::vector<NewColumn> columns;  // numbered in this order
  std::vector<NewIndex> indexes;
  std::uint32_t used_pages = 0;
  std::uint32_t free_pages = 0;
  std::vector<LongValueMaps> long_value_maps;
};

double NowAsJetDate();
MdbPage BuildHeaderPage(double created);
MdbPage BuildDataPage(std::uint32_t owner, const std::vector<std::vector<std::uint8_t>>& rows);
// A page usage map row covering the 512 pages from `first_page`.
std::vector<std::uint8_t> EmptyUsageMap(std::uint32_t first_page, bool all_free);
MdbPage BuildEmptyLeaf(std::uint32_t owner);
// The definition of a table that fits on one page.
MdbPage BuildDefinitionPage(const NewTable& table);

// A property of an object as the catalog's LvProp column keeps it: a text, a Long or a
// yes/no value (number 0 or 1).
struct NewProperty {
  std::string name;
  MdbType type = MdbType::kText;
  std::string text;
  std::int32_t number = 0;
};
// The bytes of an LvProp value holding the properties of one object.
std::string PropertyBlock(const std::vector<NewProperty>& properties);

// Adds a table's pages to the open transaction of `engine`: its definition at the end of the
// file, a page of usage maps, an empty leaf for each index. Fills in the table's map pointers
// and index roots; the definition's page in `page`. The table's row in the catalog is the
// caller's.
bool WriteNewTable(Engine& engine, NewTable* table, std::uint32_t* page, std::string* error);

}  // namespace brenvo::jet

#endif  // BRENVO_MDB_MDB_CREATE_H_
