/*
 * Moves whole libraries between the store and outside NAME.EDB/NAME.EDT file pairs.
 * OutsideLibrary::Open checks that both files exist, copies them into a fresh temporary folder
 * under one fixed name and opens that copy on the object's own read-only store; the destructor
 * closes the store and deletes the folder. CopyLibraryRecords reads each record of such a copy and
 * hands it to a RecordWriter, which commits in batches. ImportLibraryFilesAsNew makes one new
 * library per file and fills it through CopyLibraryRecords, and ExportLibraryFiles copies a
 * store's file pairs out to a folder.
 */
#include "exchange/library_exchange.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include "core/file_io.h"
#include "core/number_text.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

// The companion of NAME.EDB (or NAME.edb): NAME.EDT, or NAME.edt.
std::optional<fs::path> CompanionOf(const fs::path& database) {
  for (const char* extension : {".EDT", ".edt", ".Edt"}) {
    fs::path companion = database;
    companion.replace_extension(extension);
    if (IsExistingFile(companion)) return companion;
  }
  return std::nullopt;
}

fs::path NewTemporaryFolder() {
  // The process id keeps apart the folders of different processes, and the shared atomic counter
  // keeps apart calls within one process, even from several threads. A name that already exists
  // makes create_directory return false, so the next number is tried, up to 100 times; after that
  // the empty path is returned.
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path folder = base / ("brenvo-outside-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter.fetch_add(1)));
    if (fs::create_directory(folder, error)) return folder;
  }
  return {};
}

// A kind stored as an integer is used as is, a real is truncated toward zero (2.9 gives 2), and a
// text value goes through LeadingNumber.
std::int64_t KindNumber(const FieldValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
  return LeadingNumber(std::get<std::string>(value));
}

}  // namespace

Result<std::unique_ptr<OutsideLibrary>> OutsideLibrary::Open(const fs::path& database_file) {
  const std::string failure = "打开该数据库失败：" + PathToUtf8(database_file);
  if (!IsExistingFile(database_file)) return Error{failure + "\r\n文件不存在"};
  const std::optional<fs::path> companion = CompanionOf(database_file);
  if (!companion) return Error{failure + "\r\n缺少同名的 .EDT 文件"};
  // Once the object exists, each early return below destroys it, and its destructor removes any
  // temporary folder already made, so a failed open leaves no copy behind.
  std::unique_ptr<OutsideLibrary> outside(new OutsideLibrary());
  outside->folder_ = NewTemporaryFolder();
  if (outside->folder_.empty()) return Error{failure + "\r\n无法建立临时文件夹"};
  const std::string name(kOutsideLibraryName);
  std::error_code error;
  // Both files are copied under the fixed name with upper-case extensions, whatever the case of
  // the originals, so OpenLibrary(name) finds them; the second copy runs only if the first
  // succeeded.
  fs::copy_file(database_file, outside->folder_ / PathFromUtf8(name + ".EDB"), error);
  if (!error) fs::copy_file(*companion, outside->folder_ / PathFromUtf8(name + ".EDT"), error);
  if (error) return Error{failure + "\r\n" + error.message()};
  if (!outside->store_.SetDirectory(outside->folder_) || !outside->store_.OpenLibrary(name)) {
    return Error{failure + "\r\n" + outside->store_.LastError()};
  }
  return outside;
}

OutsideLibrary::~OutsideLibrary() {
  // The store is closed before its folder is removed, so no connection still holds the copied
  // files; the error_code overload keeps the destructor from throwing.
  store_.PurgeAndCloseAll();
  if (!folder_.empty()) {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
}

ExchangeOutcome CopyLibraryRecords(const fs::path& outside_file, LibraryStore& store,
                                   const std::string& library, LibraryKind kind,
                                   const StopFlag& stop, const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  auto opened = OutsideLibrary::Open(outside_file);
  if (!opened) {
    outcome.error = opened.error().message;
    return outcome;
  }
  OutsideLibrary& outside = **opened;
  LibraryStore& source = outside.store();
  const std::size_t outside_fields = outside.FieldCount();
  const std::size_t total = source.RecordCount();
  RecordWriter writer(store, library, outcome);
  if (Status begun = writer.Begin(); !begun) {
    outcome.error = begun.error().message;
    return outcome;
  }
  // Kind and settings are carried only when both libraries have a third field; otherwise records
  // get name and content alone, and Add is told not to write a kind.
  const bool with_element_fields =
      kind == LibraryKind::kElement && outside_fields > 2 && writer.FieldCount() > 2;
  // Records are numbered from 1 and deleted ones are not skipped. A record the store cannot go to
  // is passed over without a note, while one that reads as nothing is listed as "第N条：无法读取（reason）"
  // and the loop goes on.
  for (std::size_t number = 1; number <= total; ++number) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      break;
    }
    if (!source.GoToRecord(number)) continue;
    const std::optional<std::vector<FieldValue>> fields = source.ReadAllFields();
    if (!fields || fields->empty()) {
      outcome.problems.push_back("第" + std::to_string(number) + "条：无法读取（" +
                                 source.LastError() + "）");
      continue;
    }
    LibraryRecord record;
    record.name = StripOneTag(FieldText((*fields)[0]));
    if (fields->size() > 1) record.content = FieldText((*fields)[1]);
    if (with_element_fields) {
      record.kind = static_cast<int>(KindNumber((*fields)[2]));
      if (fields->size() > 3) record.settings = FieldText((*fields)[3]);
    }
    // Add fails only when a batch broke, with outcome.error already set by the writer; the batches
    // committed before it stay in the library.
    if (!writer.Add(record, with_element_fields)) break;
    if (progress) progress(number, total, record.name);
  }
  writer.Finish();
  return outcome;
}

LibraryFilesImport ImportLibraryFilesAsNew(const std::vector<fs::path>& files, LibraryStore& store,
                                           const StoreDefinition& definition, const StopFlag& stop,
                                           const ExchangeProgress& progress) {
  LibraryFilesImport result;
  std::size_t done = 0;
  for (const fs::path& file : files) {
    if (stop.IsSet()) {
      result.stopped = true;
      break;
    }
    const std::string name = NameFromFileName(PathToUtf8(file.filename()));
    const auto fail = [&](const std::string& why) {
      result.failed.push_back(name);
      result.problems.push_back(name + "：" + why);
    };
    // The checks run in this order, so nothing is created for a file whose name is taken or that
    // does not open; "a.EDB" becomes library "a".
    if (store.LibraryExists(name)) {
      fail("已有同名的库");
    } else if (auto opened = OutsideLibrary::Open(file); !opened) {
      fail(opened.error().message);
    } else if (!store.CreateLibrary(name, definition.declaration)) {
      fail("无法建立库（" + store.LastError() + "）");
    } else {
      opened->reset();  // the copy reads the file again
      // The reset deletes the first temporary copy before CopyLibraryRecords makes its own. A copy
      // error still leaves the new library, with its committed records, in created.
      ExchangeOutcome copied = CopyLibraryRecords(file, store, name, definition.kind, stop);
      result.created.push_back(name);
      result.records += copied.count;
      if (!copied.error.empty()) result.problems.push_back(name + "：" + copied.error);
      if (copied.stopped) {
        result.stopped = true;
        break;
      }
    }
    // Failed files count as done too, so progress reaches files.size() unless something stops it;
    // a stop inside a copy breaks out before this step.
    ++done;
    if (progress) progress(done, files.size(), name);
  }
  return result;
}

std::vector<std::string> ExportLibraryFiles(const fs::path& store_directory,
                                            const std::vector<std::string>& libraries,
                                            const fs::path& folder, const StopFlag& stop) {
  std::vector<std::string> failed;
  for (const std::string& library : libraries) {
    if (stop.IsSet()) break;
    bool ok = true;
    for (const char* extension : {".EDB", ".EDT"}) {
      const std::string file_name = library + extension;
      std::error_code error;
      const fs::path from = store_directory / PathFromUtf8(file_name);
      const fs::path to = folder / PathFromUtf8(file_name);
      // equivalent sets an error when either path does not exist, so the error is cleared before
      // the copy; ok stays true only if both files copy.
      if (fs::equivalent(from, to, error)) {
        ok = false;  // the library's own file: nothing to copy, and never truncated
        continue;
      }
      error.clear();
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
      ok = ok && !error;
    }
    if (!ok) failed.push_back(library);
  }
  return failed;
}

}  // namespace brenvo
