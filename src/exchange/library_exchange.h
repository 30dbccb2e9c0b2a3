#ifndef BRENVO_EXCHANGE_LIBRARY_EXCHANGE_H_
#define BRENVO_EXCHANGE_LIBRARY_EXCHANGE_H_

// Libraries to and from library files kept elsewhere (NAME.EDB with NAME.EDT). An outside
// file is never changed: its two files are copied under a temporary name and read there,
// on a read-only connection; one that is damaged or not a library is refused.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stop_flag.h"
#include "exchange/record_writer.h"
#include "library/library_store.h"
#include "library/library_stores.h"

namespace brenvo {

inline constexpr std::string_view kOutsideLibraryName = "临时外部数据库";

// An outside library file opened for reading; the temporary copy goes with it.
class OutsideLibrary {
 public:
  // Fails with "打开该数据库失败：" + path and the reason.
  static Result<std::unique_ptr<OutsideLibrary>> Open(const std::filesystem::path& database_file);
  ~OutsideLibrary();
  OutsideLibrary(const OutsideLibrary&) = delete;
  OutsideLibrary& operator=(const OutsideLibrary&) = delete;

  // Positioned on the library (current).
  LibraryStore& store() { return store_; }
  std::size_t FieldCount() const { return store_.Fields().size(); }

 private:
  OutsideLibrary() = default;
  std::filesystem::path folder_;
  LibraryStore store_{StoreAccess::kReadOnly};
};

// Copies every record of the outside file (marked ones included) into `library` of `store`:
// the name without one enclosing "【" "】", the content and, between element libraries, the
// kind and settings.
ExchangeOutcome CopyLibraryRecords(const std::filesystem::path& outside, LibraryStore& store,
                                   const std::string& library, LibraryKind kind,
                                   const StopFlag& stop, const ExchangeProgress& progress = {});

struct LibraryFilesImport {
  std::vector<std::string> created;  // new libraries, in the order of the files
  std::size_t records = 0;
  std::vector<std::string> failed;    // names of the files not imported
  std::vector<std::string> problems;  // the reasons, one per failed file
  bool stopped = false;
};

// Each file becomes a new library named after it; a name that is taken (an existing library
// is never replaced), a file that cannot be opened and a library that cannot be made are
// listed as failed.
LibraryFilesImport ImportLibraryFilesAsNew(const std::vector<std::filesystem::path>& files,
                                           LibraryStore& store, const StoreDefinition& definition,
                                           const StopFlag& stop,
                                           const ExchangeProgress& progress = {});

// Copies the two files of each library into `folder` (replacing files there); the names of
// the libraries whose copy failed are returned.
std::vector<std::string> ExportLibraryFiles(const std::filesystem::path& store_directory,
                                            const std::vector<std::string>& libraries,
                                            const std::filesystem::path& folder,
                                            const StopFlag& stop);

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_LIBRARY_EXCHANGE_H_
