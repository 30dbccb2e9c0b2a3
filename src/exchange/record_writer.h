#ifndef BRENVO_EXCHANGE_RECORD_WRITER_H_
#define BRENVO_EXCHANGE_RECORD_WRITER_H_

// What every import and export hands back, and the batched writer through which imports
// add records: one transaction per batch of records (not per record), committed when the
// batch is full, when a short time has passed, and at the end. A process killed part-way
// leaves every committed batch and nothing of the one in flight.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/record_list.h"
#include "core/result.h"
#include "library/library_store.h"

namespace brenvo {

struct AddedRecord {
  std::string name;  // as read back from field 1
  Bookmark bookmark = kNoBookmark;
};

struct ExchangeOutcome {
  std::size_t count = 0;              // records (or files, or rows) done
  std::vector<AddedRecord> added;     // new records of the target library, in order
  std::vector<std::string> problems;  // "what: why", one per item not done
  std::vector<std::string> notes;     // things done otherwise than asked (a renamed file)
  bool stopped = false;               // the user stopped the action
  std::string error;                  // set when the action broke off (records before stay)
};

// Called after each item: items done so far, the total (0 when unknown), the item's name.
using ExchangeProgress =
    std::function<void(std::size_t done, std::size_t total, std::string_view item)>;

// A record name from a file's path: its name without folder and without the part from its
// last "." ("b.c.txt" -> "b.c", ".txt" -> "").
std::string NameFromFileName(std::string_view file_name);

// Drops one leading "【" and one trailing "】".
std::string StripOneTag(std::string_view text);

// The records of one batch (one transaction of the library store), unless a second passes
// first: a kill loses at most the batch in flight.
inline constexpr std::size_t kRecordBatchSize = 5000;

class RecordWriter {
 public:
  // Writes into `library` of `store` (a store of the action's own, not the window's).
  RecordWriter(LibraryStore& store, std::string library, ExchangeOutcome& outcome);
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Opens the library; fails with the reason.
  Status Begin();
  // The number of declared fields of the library.
  std::size_t FieldCount() const { return field_count_; }
  // Adds a record with its name and content and, where the library has them, the kind (when
  // `with_kind`) and settings (when not empty). Counted in the outcome once its batch is
  // committed. False when the batch failed: the action should end (outcome.error says why).
  bool Add(const LibraryRecord& record, bool with_kind);
  // Commits the batch in flight.
  bool Finish();

  void set_batch_size(std::size_t size) { batch_size_ = size; }

 private:
  bool Commit();
  bool Broken(std::string_view what);

  LibraryStore& store_;
  std::string library_;
  ExchangeOutcome& outcome_;
  std::size_t field_count_ = 0;
  std::size_t batch_size_ = kRecordBatchSize;
  bool in_batch_ = false;
  std::vector<AddedRecord> pending_;
  std::chrono::steady_clock::time_point batch_start_;
};

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_RECORD_WRITER_H_
