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
  const auto fields = store_->ReadAllFields();
  if (!fields) return result;
  const std::size_t count = fields->size();
  if (count >= 1) result.name = FieldText((*fields)[0]);
  if (count >= 2) result.content = FieldText((*fields)[1]);
  if (count >= 3) {
    if (const auto* kind = std::get_if<std::int64_t>(&(*fields)[2])) {
      result.kind = static_cast<int>(*kind);
    }
  }
  if (count >= 4) result.settings = FieldText((*fields)[3]);
  return result;
}

std::optional<std::size_t> LibraryRecordList::FindLiveByName(std::string_view name) const {
  if (!store_->OpenLibrary(library_) || !store_->FindByName(name, false)) return std::nullopt;
  return store_->CurrentRecordNumber();
}

}  // namespace brenvo
