/*
 * Turns plain text files into library records, turns records back into text files, and rewrites
 * records in place. ImportTextFiles reads files on a second thread into a byte-bounded queue,
 * which the calling thread drains into a RecordWriter. MergeTextFiles joins every readable file
 * into one string and writes it over a single existing record. ExportTextFiles writes one file per
 * record once FileNameProblem accepts its name. ProcessLibraryTemplates runs each record's content
 * through a TextProcessor and writes it back in its own batched transactions.
 */
#include "exchange/text_exchange.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <set>

#include "composition/element.h"
#include "core/atomic_file.h"
#include "core/file_io.h"
#include "core/split_text.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "encoding/text_file.h"

namespace brenvo {
namespace {

// Leaves room for ".txt" (and a number) in a 255-byte file name.
constexpr std::size_t kMaxExportNameBytes = 240;

}  // namespace

// Bools become their FlagText, call_mode becomes its decimal text, and the strings pass unchanged,
// in the struct's order, before FormatSettings joins them.
std::string InitialSettingsText(const InitialElementSettings& s) {
  const ElementSettings settings = {
      s.block_separator,
      std::string(FlagText(s.different_blocks)),
      std::string(FlagText(s.split_articles)),
      s.article_separator,
      std::to_string(s.call_mode),
      std::string(FlagText(s.block_separator_set)),
      std::string(FlagText(s.article_separator_set)),
      std::string(FlagText(s.multi_block)),
      s.min_blocks,
      s.max_blocks,
      s.joiner,
      std::string(FlagText(s.sleeps)),
  };
  return FormatSettings(settings);
}

Result<std::string> ReadImportedFile(const std::filesystem::path& file, bool utf8) {
  Result<TextFileContent> content =
      ReadTextFile(file, utf8 ? TextFileEncoding::kUtf8 : TextFileEncoding::kAnsi);
  if (!content) return content.error();
  return std::move(content->text);
}

ExchangeOutcome ImportTextFiles(LibraryStore& store, const std::string& library,
                                const std::vector<std::filesystem::path>& files,
                                const TextImportOptions& options, TextProcessor* processor,
                                Random& random, const StopFlag& stop,
                                const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  RecordWriter writer(store, library, outcome);
  if (Status begun = writer.Begin(); !begun) {
    outcome.error = begun.error().message;
    return outcome;
  }
  const bool element = options.kind == LibraryKind::kElement;
  // Files are read, decoded and processed on a thread of their own while this one writes:
  // the reading goes on while a batch is committed (and its data flushed to disk).
  struct Item {
    std::string path;
    LibraryRecord record;
    bool readable = true;
    std::string why_not;  // when not readable
  };
  // The reader runs ahead by up to this many bytes of text: enough to keep reading through a
  // batch's commit, which waits on the disk, yet bounded however large the files.
  constexpr std::size_t kQueueBytes = std::size_t{32} << 20;
  // Bytes held in the queue. Like queue, reader_done and writer_gone, it is guarded by mutex;
  // weight adds sizeof(Item), so even an empty file counts.
  std::size_t queued_bytes = 0;
  const auto weight = [](const Item& item) {
    return item.path.size() + item.record.name.size() + item.record.content.size() +
           item.record.settings.size() + sizeof(Item);
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> queue;
  bool reader_done = false;
  bool writer_gone = false;
  std::thread reader([&] {
    for (const std::filesystem::path& file : files) {
      if (stop.IsSet()) break;
      Item item;
      item.path = PathToUtf8(file);
      item.record.name = NameFromFileName(PathToUtf8(file.filename()));
      // With import_paths no file is opened and the processor is not applied; otherwise the
      // processor runs only when it is given and set to do at least one step.
      if (options.import_paths) {
        item.record.content = item.path;
      } else if (Result<std::string> text = ReadImportedFile(file, options.utf8)) {
        item.record.content = processor != nullptr && processor->options().AnyStep()
                                  ? processor->Process(*text, item.record.name, random)
                                  : std::move(*text);
      } else {
        item.readable = false;
        item.why_not = text.error().message;
      }
      // Every imported element gets the same settings text; with_kind is false below, so Add
      // writes kind 0 whenever these settings are not empty.
      if (element) item.record.settings = options.element_settings;
      std::unique_lock lock(mutex);
      // The limit is checked before the push, so the queue may pass 32 MiB by one item, and a
      // single file larger than the limit still goes through instead of blocking for good.
      changed.wait(lock, [&] { return queued_bytes < kQueueBytes || writer_gone; });
      // writer_gone means the writing loop has ended, so the reader stops instead of waiting on a
      // queue nobody drains.
      if (writer_gone) break;
      queued_bytes += weight(item);
      queue.push_back(std::move(item));
      changed.notify_all();
    }
    std::lock_guard lock(mutex);
    // Set under the lock after the last push, so the writer breaks only once the queue is empty
    // and nothing more can come.
    reader_done = true;
    changed.notify_all();
  });
  std::size_t done = 0;
  while (true) {
    Item item;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return !queue.empty() || reader_done; });
      if (queue.empty()) break;
      item = std::move(queue.front());
      queue.pop_front();
      queued_bytes -= weight(item);
      changed.notify_all();
    }
    // The stop is checked after an item is taken, so that item is dropped unwritten; a failed Add
    // also ends the loop, with outcome.error set.
    if (stop.IsSet()) break;
    if (!item.readable) {
      outcome.problems.push_back(item.path + "：" + item.why_not + "，未导入");
    } else if (!writer.Add(item.record, /*with_kind=*/false)) {
      break;
    }
    // Unreadable files are listed but still counted in done, so progress reaches files.size() once
    // every file is handled.
    ++done;
    if (progress) progress(done, files.size(), item.path);
  }
  {
    std::lock_guard lock(mutex);
    // Wakes a reader blocked on the full queue; joining before Finish ensures the reader no longer
    // touches the captured locals.
    writer_gone = true;
    changed.notify_all();
  }
  reader.join();
  // Stopped is reported only when files were left over; a stop after the last file was handled
  // does not count.
  if (stop.IsSet() && done < files.size()) outcome.stopped = true;
  writer.Finish();
  return outcome;
}

ExchangeOutcome MergeTextFiles(LibraryStore& store, const std::string& library, Bookmark bookmark,
                               const std::vector<std::filesystem::path>& files,
                               std::string_view separator, const TextImportOptions& options,
                               const StopFlag& stop, const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  std::string merged;
  std::size_t merged_files = 0;
  // Nothing is written until every file is read, so a stop returns before the record is touched.
  // An unreadable file is listed and skipped without a separator: files A, B (unreadable) and C
  // give A, separator, C, and a count of 2.
  for (const std::filesystem::path& file : files) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      return outcome;
    }
    const std::string path = PathToUtf8(file);
    std::string text;
    if (options.import_paths) {
      text = path;
    } else if (Result<std::string> read = ReadImportedFile(file, options.utf8)) {
      text = std::move(*read);
    } else {
      outcome.problems.push_back(path + "：" + read.error().message + "，未导入");
      continue;
    }
    if (merged_files > 0) merged.append(separator);
    merged.append(text);
    ++merged_files;
    if (progress) progress(merged_files, files.size(), path);
  }
  if (!store.OpenLibrary(library) || !store.GoToBookmark(bookmark)) {
    outcome.error = "找不到要合并导入的记录：" + store.LastError();
    return outcome;
  }
  // Fields are numbered from 1: field 2 is the content, 3 the kind and 4 the settings, the last
  // two written only when the library has more than three fields.
  bool ok = store.WriteField(2, merged);
  if (ok && options.kind == LibraryKind::kElement && store.Fields().size() > 3) {
    ok = store.WriteField(3, std::int64_t{0}) && store.WriteField(4, options.element_settings);
  }
  if (!ok) {
    outcome.error = "写入记录失败：" + store.LastError();
    return outcome;
  }
  outcome.count = merged_files;
  return outcome;
}

std::string FileNameProblem(std::string_view name) {
  // The checks go in this order, so invalid UTF-8 is reported before any character; bytes from
  // 0x80 up pass the loop, since they belong to multi-byte characters already checked.
  if (name.empty()) return "名称为空";
  if (name == "." || name == "..") return "名称不能作文件名";
  if (!IsValidUtf8(name)) return "名称不是有效的文本";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "名称含有控制字符";
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return std::string("名称含有文件名不允许的字符 ") + c;
    }
  }
  // The limit is in bytes: a 240-byte name plus " (12).txt" makes 249, within 255.
  if (name.size() > kMaxExportNameBytes) return "名称太长";
  return {};
}

ExchangeOutcome ExportTextFiles(LibraryStore& store, const std::string& library, LibraryKind kind,
                                const std::filesystem::path& folder, const StopFlag& stop,
                                const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  if (!store.OpenLibrary(library)) {
    outcome.error = "打开库失败：" + library + "（" + store.LastError() + "）";
    return outcome;
  }
  const bool element = kind == LibraryKind::kElement && store.Fields().size() > 2;
  const std::size_t total = store.RecordCount();
  std::set<std::string, std::less<>> written;  // file names of this export
  for (std::size_t number = 1; number <= total; ++number) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      break;
    }
    // Deleted records, and those the store cannot reach, are skipped with no note and no progress
    // call.
    if (!store.OpenLibrary(library) || !store.GoToRecord(number) || store.IsDeleted()) continue;
    const std::optional<std::vector<FieldValue>> fields = store.ReadAllFields();
    if (!fields) {
      outcome.problems.push_back("第" + std::to_string(number) + "条：无法读取（" +
                                 store.LastError() + "）");
      continue;
    }
    // The kind filter applies only when the library has a kind field; a kind not stored as an
    // integer is read as 0.
    if (element && fields->size() > 2 &&
        ElementKindFromNumber(std::get_if<std::int64_t>(&(*fields)[2])
                                  ? std::get<std::int64_t>((*fields)[2])
                                  : 0) != ElementKind::kContentBlocks) {
      continue;
    }
    const std::string name = FieldText((*fields)[0]);
    const std::string content = fields->size() > 1 ? FieldText((*fields)[1]) : std::string();
    // Progress is reported before the name check, so names refused below still count as handled.
    if (progress) progress(number, total, name);
    if (const std::string problem = FileNameProblem(name); !problem.empty()) {
      outcome.problems.push_back("「" + name + "」：" + problem + "，未导出");
      continue;
    }
    std::string file_name = name + ".txt";
    // written holds only files this export wrote: three records named a give a.txt, a (2).txt and
    // a (3).txt. An earlier record named "a (2)" pushes a later a on to a (3).txt.
    for (int n = 2; written.count(file_name) > 0; ++n) {
      file_name = name + " (" + std::to_string(n) + ").txt";
    }
    const std::filesystem::path path = folder / PathFromUtf8(file_name);
    if (const auto failure = WriteFileBack(path, ToAnsiBytes(content), FlushToDisk::kNo)) {
      if (failure->ends_run) {
        // Every file after would fail for the same cause: said once, and the export ends.
        outcome.error = "无法写入文件（" + failure->reason + "），导出已停止：" + PathToUtf8(path);
        break;
      }
      outcome.problems.push_back("「" + name + "」：无法写入文件 " + PathToUtf8(path) + "（" +
                                 failure->reason + "）");
      continue;
    }
    if (file_name != name + ".txt") {
      outcome.notes.push_back("「" + name + "」重名，另存为 " + file_name);
    }
    written.insert(file_name);
    ++outcome.count;
  }
  return outcome;
}

ExchangeOutcome ProcessLibraryTemplates(LibraryStore& store, const std::string& library,
                                        TextProcessor& processor, Random& random,
                                        const StopFlag& stop, const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  if (!store.OpenLibrary(library)) {
    outcome.error = "打开库失败：" + library + "（" + store.LastError() + "）";
    return outcome;
  }
  const std::size_t total = store.RecordCount();
  // pending counts the records written in the open transaction. A batch begins at the first record
  // that needs one and is committed at 2000 records or after 500 ms.
  std::size_t pending = 0;
  auto batch_start = std::chrono::steady_clock::now();
  const auto commit = [&] {
    if (pending == 0) return true;
    if (!store.CommitBatch()) {
      outcome.error = "提交记录失败：" + store.LastError();
      return false;
    }
    // count grows only on commit, so records of a batch the store undid are not counted.
    outcome.count += pending;
    pending = 0;
    return true;
  };
  for (std::size_t number = 1; number <= total; ++number) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      break;
    }
    // A record the store cannot reach, or whose content cannot be read, is left unchanged and
    // uncounted; deleted records are not skipped.
    if (!store.GoToRecord(number)) continue;
    const std::string name = store.ReadText(1);
    const std::optional<FieldValue> content = store.ReadField(2);
    if (!content) continue;
    const std::string processed = processor.Process(FieldText(*content), name, random);
    if (pending == 0) {
      if (!store.BeginBatch()) {
        outcome.error = "写入库失败：" + store.LastError();
        return outcome;
      }
      batch_start = std::chrono::steady_clock::now();
    }
    ++pending;
    if (!store.WriteField(2, processed)) {
      outcome.error = "写入记录失败：" + store.LastError();
      return outcome;  // the store undid the batch in flight
    }
    if (pending >= 2000 ||
        std::chrono::steady_clock::now() - batch_start > std::chrono::milliseconds(500)) {
      if (!commit()) return outcome;
    }
    if (progress) progress(number, total, name);
  }
  // Commits the last partial batch; a failure here shows only in outcome.error.
  commit();
  return outcome;
}

std::vector<std::string> CollectElementNames(LibraryStore& store,
                                             const std::vector<std::string>& libraries) {
  std::vector<std::string> names;
  for (const std::string& library : libraries) {
    // Libraries that do not open, and records that cannot be reached, add no names; names are not
    // de-duplicated.
    if (!store.OpenLibrary(library)) continue;
    const std::size_t count = store.RecordCount();
    for (std::size_t number = 1; number <= count; ++number) {
      if (store.GoToRecord(number)) names.push_back(store.ReadText(1));
    }
  }
  return names;
}

}  // namespace brenvo
