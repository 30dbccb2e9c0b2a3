#ifndef BRENVO_LIBRARY_LIBRARY_RECORD_LIST_H_
#define BRENVO_LIBRARY_LIBRARY_RECORD_LIST_H_

// One library of a store seen as the composition layer's record list, so that element
// lookup and template listing run over real library files. Every call makes the library
// current first, as every user of the store's single current slot must.

#include <string>

#include "composition/record_list.h"
#include "library/library_store.h"

namespace brenvo {

class LibraryRecordList : public RecordList {
 public:
  LibraryRecordList(LibraryStore& store, std::string library)
      : store_(&store), library_(std::move(library)) {}

  const std::string& Library() const { return library_; }
  // Whether the library can be opened at all.
  bool IsReadable() const { return store_->OpenLibrary(library_); }

  std::size_t RecordCount() const override;
  bool IsDeleted(std::size_t record) const override;
  std::string RecordName(std::size_t record) const override;
  // Field 1 the name, 2 the content, 3 the kind and 4 the settings, as far as the library
  // declares them.
  LibraryRecord ReadRecord(std::size_t record) const override;
  std::optional<std::size_t> FindLiveByName(std::string_view name) const override;

 private:
  bool GoTo(std::size_t record) const;

  LibraryStore* store_;
  std::string library_;
};

}  // namespace brenvo

#endif  // BRENVO_LIBRARY_LIBRARY_RECORD_LIST_H_
