#include "library/read_only_libraries.h"

namespace brenvo {

ReadOnlyLibraries::ReadOnlyLibraries(const std::filesystem::path& directory,
                                     const std::vector<std::string>& names) {
  store_.SetDirectory(directory);
  for (const std::string& name : names) {
    lists_.push_back(std::make_unique<LibraryRecordList>(store_, name));
    pointers_.push_back(lists_.back().get());
  }
}

}  // namespace brenvo
