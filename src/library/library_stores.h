#ifndef BRENVO_LIBRARY_LIBRARY_STORES_H_
#define BRENVO_LIBRARY_LIBRARY_STORES_H_

// The program's two library stores, the template store and the element store: their
// directories, tables, name prefixes and default libraries, how they are opened at start,
// how a new library is numbered, and how records are added, saved and deleted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/record_list.h"
#include "library/library_store.h"

namespace brenvo {

enum class LibraryKind { kTemplate, kElement };

struct StoreDefinition {
  LibraryKind kind;
  std::string_view subdirectory;  // below the program home
  std::string_view prefix;        // of numbered library names
  std::string_view declaration;
  std::string_view init_failure_message;
  std::string_view create_failure_head;  // + directory + create_failure_tail
  std::string_view create_failure_tail;
  std::string_view add_failure_message;
};

const StoreDefinition& TemplateStoreDefinition();
const StoreDefinition& ElementStoreDefinition();

// The store's directory under `home`.
std::filesystem::path StoreDirectory(const StoreDefinition& definition,
                                     const std::filesystem::path& home);

// Opening a store at start, up to the tree: takes its directory and, when it holds no
// library, creates the two defaults ("模板库1", "模板库2" or "元素库1", "元素库2"). Returns the
// message to show when the directory cannot be made; the program goes on either way.
std::optional<std::string> PrepareStore(LibraryStore& store, const StoreDefinition& definition,
                                        const std::filesystem::path& home);

// A record as a tree shows it.
struct LiveRecord {
  std::string name;
  Bookmark bookmark = kNoBookmark;
};

// Opens the library (it stays open) and lists its records that are not marked, in record
// order. Nothing when the library cannot be opened.
std::optional<std::vector<LiveRecord>> ListLiveRecords(LibraryStore& store,
                                                       std::string_view library);

// A new library named prefix + (CountLibraries() + i) for the first i of 1..50 whose file is
// free and that can be created; it is listed last. On failure, `message` (when given)
// receives the text to show.
std::optional<std::string> CreateNumberedLibrary(LibraryStore& store,
                                                 const StoreDefinition& definition,
                                                 std::string* message = nullptr);

// A new record with its fields written in field order; nothing on failure (then show
// definition.add_failure_message). An empty template is stored as a single blank.
std::optional<Bookmark> AddTemplateRecord(LibraryStore& store, std::string_view library,
                                          std::string_view name, std::string_view content);
std::optional<Bookmark> AddElementRecord(LibraryStore& store, std::string_view library,
                                         const LibraryRecord& element);

// Saves a template's content, or an element's content (unless `with_content` is false: the
// content box then holds no content), kind and settings.
bool SaveTemplateRecord(LibraryStore& store, std::string_view library, Bookmark bookmark,
                        std::string_view content);
bool SaveElementRecord(LibraryStore& store, std::string_view library, Bookmark bookmark,
                       const LibraryRecord& element, bool with_content);

// Marks the record deleted; it can be restored until its library is purged.
bool DeleteRecordAt(LibraryStore& store, std::string_view library, Bookmark bookmark);
bool UndeleteRecordAt(LibraryStore& store, std::string_view library, Bookmark bookmark);

}  // namespace brenvo

#endif  // BRENVO_LIBRARY_LIBRARY_STORES_H_
