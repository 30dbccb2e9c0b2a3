#ifndef BRENVO_ARTICLE_TOOLS_LIBRARY_TEXTS_H_
#define BRENVO_ARTICLE_TOOLS_LIBRARY_TEXTS_H_

// The tools that change a whole library (insert strings into every template, convert every
// element's script) read its texts at once, change them away from the store, and write them
// back in one transaction: a stop before the write changes nothing, a failed write nothing
// either.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "library/library_store.h"
#include "library/library_stores.h"

namespace brenvo {

struct LibraryTexts {
  LibraryKind kind = LibraryKind::kTemplate;
  std::string library;
  // The content of each record that is not marked deleted (of elements, only those holding
  // content blocks), in record order.
  std::vector<std::pair<Bookmark, std::string>> records;
};

// Nothing when the library cannot be opened.
std::optional<LibraryTexts> ReadLibraryTexts(LibraryStore& store, LibraryKind kind,
                                             std::string_view library);

// Writes every record's content in one transaction of the library.
Status WriteLibraryTexts(LibraryStore& store, const LibraryTexts& texts);

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_LIBRARY_TEXTS_H_
