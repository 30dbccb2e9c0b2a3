#ifndef BRENVO_COMPOSITION_RECORD_LIST_H_
#define BRENVO_COMPOSITION_RECORD_LIST_H_

// A library as the composition layer sees it: records in record order (numbered from 1),
// each possibly marked deleted. The library store keeps these in library files; tests and
// tools use MemoryRecordList.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// The fields of a library record. A template record uses name and content; an element
// record all four (kind is the ElementKind number, settings the "┊?┊"-joined text).
struct LibraryRecord {
  std::string name;
  std::string content;
  int kind = 0;
  std::string settings;
};

class RecordList {
 public:
  virtual ~RecordList() = default;

  // Records including the marked ones.
  virtual std::size_t RecordCount() const = 0;
  virtual bool IsDeleted(std::size_t record) const = 0;
  virtual std::string RecordName(std::size_t record) const = 0;
  virtual LibraryRecord ReadRecord(std::size_t record) const = 0;

  // The first record, in record order, that is not marked and whose name equals `name`
  // exactly. Stores with an index may answer faster; the answer must be the same.
  virtual std::optional<std::size_t> FindLiveByName(std::string_view name) const;
};

// An in-memory library.
class MemoryRecordList : public RecordList {
 public:
  MemoryRecordList() = default;
  explicit MemoryRecordList(std::vector<LibraryRecord> records);

  // Appends a record and returns its record number.
  std::size_t Add(LibraryRecord record);
  void MarkDeleted(std::size_t record, bool deleted = true);

  std::size_t RecordCount() const override { return records_.size(); }
  bool IsDeleted(std::size_t record) const override;
  std::string RecordName(std::size_t record) const override;
  LibraryRecord ReadRecord(std::size_t record) const override;

 private:
  struct Entry {
    LibraryRecord record;
    bool deleted = false;
  };
  std::vector<Entry> records_;
};

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_RECORD_LIST_H_
