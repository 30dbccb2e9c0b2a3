#ifndef BRENVO_MDB_PAGE_FILE_H_
#define BRENVO_MDB_PAGE_FILE_H_

// A database file seen as 4 KB pages, changed only inside transactions that survive a crash:
// before any existing page is overwritten its old content goes to a rollback journal beside
// the file ("<file>-journal"), which is made durable first and deleted once the new pages
// are durable. Opening a file whose journal is complete restores the pages and length that
// file had before the interrupted transaction.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

namespace brenvo {

inline constexpr std::size_t kMdbPageSize = 4096;

using MdbPage = std::vector<std::uint8_t>;

class PageFile {
 public:
  PageFile() = default;
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Opens an existing file. A complete journal left by a crash is rolled back first (this
  // needs write access); an incomplete one is removed, as the file was not yet touched.
  bool Open(const std::filesystem::path& path, bool writable, std::string* error);
  // Creates (or empties) the file for a new database; its pages come from transactions.
  bool Create(const std::filesystem::path& path, std::string* error);
  void Close();

  bool writable() const { return writable_; }
  // Pages in the file, counting pages added by the open transaction.
  std::uint32_t PageCount() const { return page_count_; }

  // Copies page `n` into `out`; false when it lies past the end or cannot be read.
  bool ReadPage(std::uint32_t n, MdbPage* out, std::string* error) const;

  // The page for reading without a copy; valid until the next call on this object.
  const MdbPage* PeekPage(std::uint32_t n, std::string* error) const;
  // The page to change in place; it becomes part of the open transaction.
  MdbPage* PageForWrite(std::uint32_t n, std::string* error);

  // Transactions: a page changed with WritePage or added with AppendPage stays in memory
  // until Commit. Rollback forgets them.
  void WritePage(std::uint32_t n, const MdbPage& page);
  void WritePage(std::uint32_t n, MdbPage&& page);
  std::uint32_t AppendPage(const MdbPage& page);
  bool InTransaction() const { return !dirty_.empty(); }
  bool Commit(std::string* error);
  void Rollback();

  static std::filesystem::path JournalPath(const std::filesystem::path& path);
  // Makes a rename or removal in the file's folder durable.
  static void SyncFolderOf(const std::filesystem::path& path);
  // Whether another open database holds the file.
  static bool InUse(const std::filesystem::path& path);

  // For crash tests only: end the process in the middle of the next commit, either halfway
  // through writing the journal, or after this many pages of the database were written.
  struct CrashForTesting {
    bool in_journal;
    int after_pages;  // -1: never
  };
  static inline CrashForTesting crash_for_testing{false, -1};

 private:
  bool RecoverJournal(std::string* error);
  void AbandonCommit(bool journaled, std::string* error);

  std::filesystem::path path_;
  int fd_ = -1;
  bool writable_ = false;
  std::uint32_t page_count_ = 0;         // including pages appended in the transaction
  std::uint32_t stable_page_count_ = 0;  // pages on disk when the transaction began
  std::map<std::uint32_t, MdbPage> dirty_;
  // Pages recently read or written, as they are on disk; we are the file's only writer. At
  // most kCleanPages (16 MB) are kept; the one kept longest goes first.
  static constexpr std::size_t kCleanPages = 4096;
  mutable std::unordered_map<std::uint32_t, MdbPage> clean_;
  mutable std::deque<std::uint32_t> clean_order_;  // the numbers in clean_, oldest first
  std::vector<std::uint8_t> journal_;  // the last commit's journal, its memory kept for the next
  MdbPage& RememberClean(std::uint32_t n, MdbPage page) const;
};

}  // namespace brenvo

#endif  // BRENVO_MDB_PAGE_FILE_H_
