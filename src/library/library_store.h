#ifndef BRENVO_LIBRARY_LIBRARY_STORE_H_
#define BRENVO_LIBRARY_LIBRARY_STORE_H_

// One directory of libraries. A library named N is the pair of files N.EDB (record order,
// deletion marks, short fields) and N.EDT (long text and binary fields), two SQLite databases
// that every change updates in one transaction. Records are addressed by record number
// (their position, which changes when marked records are purged) or by bookmark (which
// names a record for good). Every record operation acts on the current library, which
// OpenLibrary sets; callers make their library current right before their record
// operations.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/declaration.h"

namespace brenvo {

using Bookmark = std::int64_t;
inline constexpr Bookmark kNoBookmark = 0;

// A field's value: text (and binary bytes), whole numbers (integers, booleans), reals.
using FieldValue = std::variant<std::string, std::int64_t, double>;

// The text of a value, numbers in decimal.
std::string FieldText(const FieldValue& value);

// Whether `name` can name a library: not empty, at most 200 bytes of valid UTF-8, no path
// separator or control character, not "." or "..". A name like that can never leave its
// directory.
bool IsValidLibraryName(std::string_view name);

// The order in which a store lists its libraries, the same within a session and after a
// restart: by name, with runs of digits compared by their value ("元素库2" before
// "元素库10"), everything else byte by byte.
bool LibraryNameLess(std::string_view a, std::string_view b);

// A read-only store opens its libraries on read-only connections of its own and changes no
// file: another store (on another thread) may use the same directory meanwhile.
enum class StoreAccess { kReadWrite, kReadOnly };

class LibraryStore {
 public:
  explicit LibraryStore(StoreAccess access = StoreAccess::kReadWrite);
  LibraryStore(const LibraryStore&) = delete;
  LibraryStore& operator=(const LibraryStore&) = delete;
  // Closes the open libraries without purging them.
  ~LibraryStore();

  // --- Libraries ---

  // Purges and closes the open libraries, then takes `directory` (created when missing, unless
  // the store is read-only).
  bool SetDirectory(const std::filesystem::path& directory);
  bool IsReadOnly() const { return access_ == StoreAccess::kReadOnly; }
  const std::filesystem::path& Directory() const { return directory_; }
  // The database file of the library named `name` (N.EDB), whether it exists or not.
  std::filesystem::path DatabaseFile(std::string_view name) const;

  // The names of the libraries in LibraryNameLess order, read from the directory once and
  // then following creations, renames and deletions.
  const std::vector<std::string>& ListLibraries();
  std::size_t CountLibraries() { return ListLibraries().size(); }
  // Reads the directory again at the next listing: another store (an import running on a
  // store of its own) created libraries there.
  void RefreshListing() { names_.clear(); }
  bool LibraryExists(std::string_view name) const;

  // Creates both files of a new library with the declared table and lists it in its place.
  // False for an invalid name, an empty declaration, or when either file already exists.
  bool CreateLibrary(std::string_view name, std::string_view declaration);
  // Opens the library when it is not open yet and makes it current. False when its files
  // are missing or are not a library's; other libraries are not affected.
  bool OpenLibrary(std::string_view name);
  void CloseLibrary(std::string_view name);
  // Renames both files; the library moves to the place of its new name. False when the new
  // name is invalid or taken; the library then keeps its old name.
  bool RenameLibrary(std::string_view old_name, std::string_view new_name);
  // Deletes both files. False when the database file cannot be deleted.
  bool DeleteLibrary(std::string_view name);
  void DeleteAllLibraries();
  // Drops the marked records of every open library for good and closes it (a read-only store
  // only closes it). Returns the number of libraries closed.
  std::size_t PurgeAndCloseAll();

  // The current library's name, empty when none.
  std::string CurrentLibrary() const;
  bool IsOpen(std::string_view name) const;
  // The declared fields of the current library.
  const std::vector<FieldDeclaration>& Fields() const;

  // Many changes of the current library in one transaction (an import, a bulk build): much
  // faster, and all or nothing. Record operations inside work as usual.
  bool BeginBatch();
  bool CommitBatch();

  // --- Records of the current library ---

  // Records including the marked ones.
  std::size_t RecordCount() const;
  bool GoToRecord(std::size_t record_number);
  bool GoToBookmark(Bookmark bookmark);
  // kNoBookmark when there is no current record.
  Bookmark CurrentBookmark() const;
  // 0 when there is no current record.
  std::size_t CurrentRecordNumber() const;

  // A field (numbered from 1) of the current record; nothing when there is no current
  // record, no such field, or it cannot be read.
  std::optional<FieldValue> ReadField(int field) const;
  // Every field of the current record at once (one query); nothing on failure.
  std::optional<std::vector<FieldValue>> ReadAllFields() const;
  // The field as text ("" when it cannot be read), and as a whole number (0 likewise).
  std::string ReadText(int field) const;
  std::int64_t ReadInteger(int field) const;
  // Writes through at once. Text given to a numeric field must be a number.
  bool WriteField(int field, const FieldValue& value);

  bool AddBlankRecord();
  // Adds a record holding `values` for its first fields (the others stay empty) and makes it
  // current: what AddBlankRecord and a WriteField per value do, in two statements. Text given
  // to a numeric field must be a number. For imports of many records, inside a batch.
  bool AddRecord(const std::vector<FieldValue>& values);
  bool DeleteRecord();
  bool IsDeleted() const;
  bool UndeleteRecord();
  // Removes every record for good.
  bool ClearLibrary();
  // Makes current the first record, in record order, whose field 1 equals `name` exactly
  // (skipping marked records unless `include_marked`). Answered from an index.
  bool FindByName(std::string_view name, bool include_marked);

  // What went wrong in the last failed operation, for logs and messages.
  const std::string& LastError() const { return last_error_; }

 private:
  class Library;

  Library* Current() const { return current_; }
  std::filesystem::path FileOf(std::string_view name, std::string_view extension) const;
  bool Fail(std::string message) const;
  void EnsureListed();
  void InsertListed(std::string_view name);

  StoreAccess access_;
  std::filesystem::path directory_;
  std::vector<std::string> names_;
  std::map<std::string, std::unique_ptr<Library>, std::less<>> open_;
  Library* current_ = nullptr;
  mutable std::string last_error_;
};

}  // namespace brenvo

#endif  // BRENVO_LIBRARY_LIBRARY_STORE_H_
