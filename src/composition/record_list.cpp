#include "composition/record_list.h"

namespace brenvo {

std::optional<std::size_t> RecordList::FindLiveByName(std::string_view name) const {
  const std::size_t count = RecordCount();
  for (std::size_t n = 1; n <= count; ++n) {
    if (!IsDeleted(n) && RecordName(n) == name) return n;
  }
  return std::nullopt;
}

MemoryRecordList::MemoryRecordList(std::vector<LibraryRecord> records) {
  for (auto& record : records) Add(std::move(record));
}

std::size_t MemoryRecordList::Add(LibraryRecord record) {
  records_.push_back({std::move(record), false});
  return records_.size();
}

void MemoryRecordList::MarkDeleted(std::size_t record, bool deleted) {
  if (record >= 1 && record <= records_.size()) records_[record - 1].deleted = deleted;
}

bool MemoryRecordList::IsDeleted(std::size_t record) const {
  return record < 1 || record > records_.size() || records_[record - 1].deleted;
}

std::string MemoryRecordList::RecordName(std::size_t record) const {
  if (record < 1 || record > records_.size()) return {};
  return records_[record - 1].record.name;
}

LibraryRecord MemoryRecordList::ReadRecord(std::size_t record) const {
  if (record < 1 || record > records_.size()) return {};
  return records_[record - 1].record;
}

}  // namespace brenvo
