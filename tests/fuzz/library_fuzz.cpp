// The library store on any pair of files: a damaged .EDB/.EDT pair opens or is refused with a
// reason; an open library lists and reads every record, and a change either fails with a
// reason or reads back. Input: the database file's length (4 bytes, little-endian), the
// database file, then the companion file.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "library/library_store.h"

namespace {

using brenvo::fuzz::Check;

constexpr std::string_view kName = "元素库1";

void ReadEveryRecord(brenvo::LibraryStore& store) {
  const std::size_t count = store.RecordCount();
  const int fields = static_cast<int>(store.Fields().size());
  for (std::size_t record = 1; record <= count && record <= 200; ++record) {
    if (!store.GoToRecord(record)) continue;
    Check(store.CurrentRecordNumber() == record, "a record reached is current");
    const auto all = store.ReadAllFields();
    if (all) Check(all->size() == static_cast<std::size_t>(fields), "a value per field");
    for (int field = 1; field <= fields + 1; ++field) {
      (void)store.ReadField(field);
      (void)store.ReadText(field);
    }
    (void)store.IsDeleted();
    const brenvo::Bookmark bookmark = store.CurrentBookmark();
    if (bookmark != brenvo::kNoBookmark && store.GoToBookmark(bookmark))
      Check(store.CurrentRecordNumber() == record, "a bookmark names its record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const bool read_only = (data[0] & 1) != 0;
  std::uint32_t database_size = 0;
  std::memcpy(&database_size, data + 1, 4);
  const std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);
  const std::size_t split = std::min<std::size_t>(database_size, rest.size());

  const std::filesystem::path dir = brenvo::fuzz::ScratchDir() / "libraries";
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir);
  brenvo::fuzz::WriteFile(dir / (std::string(kName) + ".EDB"), rest.substr(0, split));
  brenvo::fuzz::WriteFile(dir / (std::string(kName) + ".EDT"), rest.substr(split));

  brenvo::LibraryStore store(read_only ? brenvo::StoreAccess::kReadOnly
                                       : brenvo::StoreAccess::kReadWrite);
  Check(store.SetDirectory(dir), "the store takes its folder");
  Check(store.ListLibraries().size() == 1, "the pair is listed as one library");
  if (!store.OpenLibrary(kName)) {
    Check(!store.LastError().empty(), "a refused library says why");
    return 0;
  }
  ReadEveryRecord(store);
  (void)store.FindByName("元素1", false);
  (void)store.FindByName("", true);
  if (read_only) return 0;

  // Changes: each works and reads back, or fails with a reason.
  if (store.AddBlankRecord()) {
    const std::size_t record = store.CurrentRecordNumber();
    if (store.WriteField(1, std::string("模糊"))) {
      Check(store.ReadText(1) == "模糊", "a written field reads back");
      Check(store.FindByName("模糊", false) && store.ReadText(1) == "模糊",
            "a written name is found");
      store.GoToRecord(record);
    } else {
      Check(!store.LastError().empty(), "a failed write says why");
    }
    if (store.DeleteRecord()) Check(store.IsDeleted(), "a deleted record is marked");
  } else {
    Check(!store.LastError().empty(), "a failed addition says why");
  }
  if (store.GoToRecord(1)) (void)store.WriteField(2, std::string("内容"));
  store.PurgeAndCloseAll();
  // What the store left opens again (or is refused with a reason).
  if (store.OpenLibrary(kName)) {
    ReadEveryRecord(store);
  } else {
    Check(!store.LastError().empty(), "a refused library says why");
  }
  return 0;
}
