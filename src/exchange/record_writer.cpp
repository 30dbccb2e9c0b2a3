#include "exchange/record_writer.h"

#include "composition/element.h"

namespace brenvo {
namespace {

// A batch is committed at the latest after this long, so that a stop or a kill loses little
// and other readers of the library see the records come in. Fewer, larger commits wait less
// on the disk: each one syncs the library's files.
constexpr std::chrono::milliseconds kBatchTime(1000);

}  // namespace

std::string NameFromFileName(std::string_view file_name) {
  const std::size_t slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const std::size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
}

std::string StripOneTag(std::string_view text) {
  if (text.starts_with(kTagOpen)) text.remove_prefix(kTagOpen.size());
  if (text.ends_with(kTagClose)) text.remove_suffix(kTagClose.size());
  return std::string(text);
}

RecordWriter::RecordWriter(LibraryStore& store, std::string library, ExchangeOutcome& outcome)
    : store_(store), library_(std::move(library)), outcome_(outcome) {}

RecordWriter::~RecordWriter() { Finish(); }

Status RecordWriter::Begin() {
  if (!store_.OpenLibrary(library_)) {
    return Error{"打开库失败：" + library_ + "（" + store_.LastError() + "）"};
  }
  field_count_ = store_.Fields().size();
  return Ok();
}

bool RecordWriter::Broken(std::string_view what) {
  // The store undoes the whole batch when a statement in it fails.
  outcome_.error = std::string(what) + "：" + store_.LastError();
  pending_.clear();
  in_batch_ = false;
  return false;
}

bool RecordWriter::Add(const LibraryRecord& record, bool with_kind) {
  if (!outcome_.error.empty()) return false;
  if (!store_.OpenLibrary(library_)) return Broken("打开库失败");
  if (!in_batch_) {
    if (!store_.BeginBatch()) return Broken("写入库失败");
    in_batch_ = true;
    batch_start_ = std::chrono::steady_clock::now();
  }
  std::vector<FieldValue> values = {record.name, record.content};
  if (field_count_ > 2 && (with_kind || !record.settings.empty())) {
    values.emplace_back(std::int64_t{with_kind ? record.kind : 0});
    if (field_count_ > 3 && !record.settings.empty()) values.emplace_back(record.settings);
  }
  if (!store_.AddRecord(values)) return Broken("添加记录失败");
  const Bookmark bookmark = store_.CurrentBookmark();
  pending_.push_back({store_.ReadText(1), bookmark});
  if (pending_.size() >= batch_size_ ||
      std::chrono::steady_clock::now() - batch_start_ >= kBatchTime) {
    return Commit();
  }
  return true;
}

bool RecordWriter::Commit() {
  if (!in_batch_) return true;
  in_batch_ = false;
  if (!store_.OpenLibrary(library_) || !store_.CommitBatch()) return Broken("提交记录失败");
  outcome_.count += pending_.size();
  for (AddedRecord& added : pending_) outcome_.added.push_back(std::move(added));
  pending_.clear();
  return true;
}

bool RecordWriter::Finish() { return Commit(); }

}  // namespace brenvo
