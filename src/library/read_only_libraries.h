#ifndef BRENVO_LIBRARY_READ_ONLY_LIBRARIES_H_
#define BRENVO_LIBRARY_READ_ONLY_LIBRARIES_H_

// Libraries of one directory as record lists, on read-only connections of their own: the
// handle a worker thread reads element libraries through while the window thread goes on
// using the program's store. The two share no current library, no record position and no
// connection. Made on any thread (it opens nothing until it is read), then used by one
// thread at a time.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "composition/element.h"
#include "library/library_record_list.h"
#include "library/library_store.h"

namespace brenvo {

class ReadOnlyLibraries {
 public:
  ReadOnlyLibraries(const std::filesystem::path& directory, const std::vector<std::string>& names);
  ReadOnlyLibraries(const ReadOnlyLibraries&) = delete;
  ReadOnlyLibraries& operator=(const ReadOnlyLibraries&) = delete;

  // One list per name, in the order given; a library that cannot be opened reads as empty.
  // Valid as long as this object.
  const ActiveElementLibraries& Lists() const { return pointers_; }

 private:
  LibraryStore store_{StoreAccess::kReadOnly};
  std::vector<std::unique_ptr<LibraryRecordList>> lists_;
  ActiveElementLibraries pointers_;
};

}  // namespace brenvo

#endif  // BRENVO_LIBRARY_READ_ONLY_LIBRARIES_H_
