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
  std::vector<int> columns;  // column numbers, all ascending
  bool primary_key = false;
  std::uint8_t flags = 0;
  std::uint32_t used_pages = 0;
  std::uint32_t root = 0;
};

struct NewTable {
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

}  // namespace brenvo::jet

#endif  // BRENVO_MDB_MDB_CREATE_H_
