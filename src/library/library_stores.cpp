#include "library/library_stores.h"

#include "core/file_io.h"

namespace brenvo {
namespace {

constexpr int kCreateTries = 50;

// What an empty template is stored as.
constexpr std::string_view kEmptyTemplate = " ";

}  // namespace

const StoreDefinition& TemplateStoreDefinition() {
  static const StoreDefinition kDefinition{
      LibraryKind::kTemplate,
      "程序数据/模板库",
      "模板库",
      kTemplateDeclaration,
      "模板库初始化失败！请检测磁盘是否可写，或您是否有权限执行程序！",
      "新建模板库失败！请检查‘",
      "’是否被锁定！请过后重试！",
      "添加新模板失败！"};
  return kDefinition;
}

const StoreDefinition& ElementStoreDefinition() {
  static const StoreDefinition kDefinition{
      LibraryKind::kElement,
      "程序数据/元素库",
      "元素库",
      kElementDeclaration,
      "元素库初始化失败！请检测磁盘是否可写，或您是否有权限执行程序！",
      "新建元素库失败！请检查‘",
      "’是否被锁定！请过后重试！",
      "添加新元素失败！"};
  return kDefinition;
}

std::filesystem::path StoreDirectory(const StoreDefinition& definition,
                                     const std::filesystem::path& home) {
  return home / PathFromUtf8(definition.subdirectory);
}

std::optional<std::string> PrepareStore(LibraryStore& store, const StoreDefinition& definition,
                                        const std::filesystem::path& home) {
  if (!store.SetDirectory(StoreDirectory(definition, home))) {
    return std::string(definition.init_failure_message);
  }
  if (store.CountLibraries() == 0) {
    for (int i = 1; i <= 2; ++i) {
      store.CreateLibrary(std::string(definition.prefix) + std::to_string(i),
                          definition.declaration);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<LiveRecord>> ListLiveRecords(LibraryStore& store,
                                                       std::string_view library) {
  if (!store.OpenLibrary(library)) return std::nullopt;
  std::vector<LiveRecord> records;
  const std::size_t count = store.RecordCount();
  records.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) {
    store.GoToRecord(n);
    if (store.IsDeleted()) continue;
    records.push_back({store.ReadText(1), store.CurrentBookmark()});
  }
  return records;
}

std::optional<std::string> CreateNumberedLibrary(LibraryStore& store,
                                                 const StoreDefinition& definition,
                                                 std::string* message) {
  for (int i = 1; i <= kCreateTries; ++i) {
    const std::string name =
        std::string(definition.prefix) + std::to_string(store.CountLibraries() + i);
    if (store.LibraryExists(name)) continue;
    if (store.CreateLibrary(name, definition.declaration)) return name;
  }
  if (message != nullptr) {
    std::string directory = PathToUtf8(store.Directory());
    if (directory.empty() || directory.back() != '/') directory += '/';
    *message = std::string(definition.create_failure_head) + directory +
               std::string(definition.create_failure_tail);
  }
  return std::nullopt;
}

std::optional<Bookmark> AddTemplateRecord(LibraryStore& store, std::string_view library,
                                          std::string_view name, std::string_view content) {
  if (!store.OpenLibrary(library) || !store.AddBlankRecord()) return std::nullopt;
  if (!store.WriteField(1, std::string(name)) ||
      !store.WriteField(2, std::string(content.empty() ? kEmptyTemplate : content))) {
    return std::nullopt;
  }
  return store.CurrentBookmark();
}

std::optional<Bookmark> AddElementRecord(LibraryStore& store, std::string_view library,
                                         const LibraryRecord& element) {
  if (!store.OpenLibrary(library) || !store.AddBlankRecord()) return std::nullopt;
  if (!store.WriteField(1, element.name) || !store.WriteField(2, element.content) ||
      !store.WriteField(3, std::int64_t{element.kind}) || !store.WriteField(4, element.settings)) {
    return std::nullopt;
  }
  return store.CurrentBookmark();
}

bool SaveTemplateRecord(LibraryStore& store, std::string_view library, Bookmark bookmark,
                        std::string_view content) {
  return store.OpenLibrary(library) && store.GoToBookmark(bookmark) &&
         store.WriteField(2, std::string(content.empty() ? kEmptyTemplate : content));
}

bool SaveElementRecord(LibraryStore& store, std::string_view library, Bookmark bookmark,
                       const LibraryRecord& element, bool with_content) {
  if (!store.OpenLibrary(library) || !store.GoToBookmark(bookmark)) return false;
  if (with_content && !store.WriteField(2, element.content)) return false;
  return store.WriteField(3, std::int64_t{element.kind}) && store.WriteField(4, element.settings);
}

bool DeleteRecordAt(LibraryStore& store, std::string_view library, Bookmark bookmark) {
  return store.OpenLibrary(library) && store.GoToBookmark(bookmark) && store.DeleteRecord();
}

bool UndeleteRecordAt(LibraryStore& store, std::string_view library, Bookmark bookmark) {
  return store.OpenLibrary(library) && store.GoToBookmark(bookmark) && store.UndeleteRecord();
}

}  // namespace brenvo
