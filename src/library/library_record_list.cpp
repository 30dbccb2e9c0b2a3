#include "library/library_record_list.h"

namespace brenvo {

bool LibraryRecordList::GoTo(std::size_t record) const {
  return store_->OpenLibrary(library_) && store_->GoToRecord(record);
}

std::size_t LibraryRecordList::RecordCount() const {
  return store_->OpenLibrary(library_) ? store_->RecordCount() : 0;
}

bool LibraryRecordList::IsDeleted(std::size_t record) const {
  return !GoTo(record) || store_->IsDeleted();
}

std::string LibraryRecordList::RecordName(std::size_t record) const {
  return GoTo(record) ? store_->ReadText(1) : std::string();
}

LibraryRecord LibraryRecordList::ReadRecord(std::size_t record) const {
  LibraryRecord result;
  if (!GoTo(record)) return result;
  const std::size_t fields = store_->Fields().size();
  result.name = store_->ReadText(1);
  if (fields >= 2) result.content = store_->ReadText(2);
  if (fields >= 3) result.kind = static_cast<int>(store_->ReadInteger(3));
  if (fields >= 4) result.settings = store_->ReadText(4);
  return result;
}

std::optional<std::size_t> LibraryRecordList::FindLiveByName(std::string_view name) const {
  if (!store_->OpenLibrary(library_) || !store_->FindByName(name, false)) return std::nullopt;
  return store_->CurrentRecordNumber();
}

}  // namespace brenvo
