/*
 * Reads every live text of one library into memory together with its bookmark, and writes them all
 * back inside one store batch. Reading walks records 1 to RecordCount, skipping deleted ones and,
 * in element libraries, those whose kind is not content blocks. Writing returns to each record by
 * bookmark, so a record removed in between is skipped rather than failing the batch.
 */
#include "article_tools/library_texts.h"

#include "composition/element.h"

namespace brenvo {
namespace {

constexpr int kContentField = 2;
constexpr int kKindField = 3;
// A template is never stored empty.
constexpr std::string_view kEmptyTemplate = " ";

}  // namespace

std::optional<LibraryTexts> ReadLibraryTexts(LibraryStore& store, LibraryKind kind,
                                             std::string_view library) {
  // An empty library name gives nothing without consulting the store.
  if (library.empty() || !store.OpenLibrary(library)) return std::nullopt;
  LibraryTexts texts;
  texts.kind = kind;
  texts.library = std::string(library);
  const std::size_t count = store.RecordCount();
  // Record numbers start at 1, so the loop runs through `count` inclusive; a record that cannot be
  // reached is skipped like a deleted one.
  for (std::size_t record = 1; record <= count; ++record) {
    if (!store.GoToRecord(record) || store.IsDeleted()) continue;
    if (kind == LibraryKind::kElement &&
        ElementKindFromNumber(store.ReadInteger(kKindField)) != ElementKind::kContentBlocks) {
      continue;
    }
    texts.records.emplace_back(store.CurrentBookmark(), store.ReadText(kContentField));
  }
  return texts;
}

Status WriteLibraryTexts(LibraryStore& store, const LibraryTexts& texts) {
  if (!store.OpenLibrary(texts.library) || !store.BeginBatch()) {
    return Error{"无法打开库：" + texts.library};
  }
  for (const auto& [bookmark, content] : texts.records) {
    // Only template libraries replace empty content with the one-space text; empty element content
    // is written empty.
    const bool empty_template = texts.kind == LibraryKind::kTemplate && content.empty();
    if (!store.GoToBookmark(bookmark)) continue;  // gone meanwhile
    if (!store.WriteField(kContentField,
                          std::string(empty_template ? kEmptyTemplate : content))) {
      // A failed write inside the batch has undone the whole batch.
      return Error{"写入库失败：" + texts.library + " " + store.LastError()};
    }
  }
  // The commit is where the changes land; a commit failure reports the library name with the
  // store's last error.
  if (!store.CommitBatch()) return Error{"写入库失败：" + texts.library + " " + store.LastError()};
  return Ok();
}

}  // namespace brenvo
