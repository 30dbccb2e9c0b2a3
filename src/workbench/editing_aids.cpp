#include "workbench/editing_aids.h"

#include "composition/reference_scanner.h"
#include "encoding/text_encoding.h"

namespace brenvo {

const std::string_view kSeparatorGuardText =
    "请注意，你现在输入了多个换行！！\r\n如果你的元素内容是一行行的数据，而你想只输入一个换行的话，"
    "那你现在的输入不正确，请问是否自动修正为一个换行吗？\r\n\r\nPS：输入换行很简单，就跟在记事本里"
    "回车一样，回车一次就是一个换行，回车二次就是二个换行，要想正确输入一个换行，请右键编辑框全选，"
    "再按下回车键即可。\r\n另外：当元素分块符留空时，程序默认当做一个换行处理。\r\n多个换行符特征："
    "当你输入了2个换行以上时，元素分块符编辑框的上下滚动钮自动有效（能够被鼠标点击），可以以此判断是否"
    "输入了多个换行";

std::vector<std::string> ReferencedNames(std::string_view template_text) {
  std::vector<std::string> names;
  ReferenceScanner scanner(template_text);
  while (const auto reference = scanner.Next()) names.emplace_back(reference->name);
  return names;
}

EnsuredElement EnsureElement(LibraryStore& store, const std::string& library,
                             const std::string& name) {
  EnsuredElement result;
  if (!store.OpenLibrary(library)) return result;
  if (!store.FindByName(name, true)) {
    if (!store.AddBlankRecord() || !store.WriteField(1, name) ||
        !store.WriteField(2, std::string()) || !store.WriteField(3, std::int64_t{0}) ||
        !store.WriteField(4, std::string(kAidElementSettings))) {
      return result;
    }
    result.state = EnsuredState::kMade;
  } else if (store.IsDeleted()) {
    if (!store.UndeleteRecord() || !store.WriteField(2, std::string())) return result;
    result.state = EnsuredState::kRestored;
  } else {
    result.state = EnsuredState::kPresent;
    result.content = store.ReadText(2);
  }
  result.bookmark = store.CurrentBookmark();
  return result;
}

std::vector<std::string> LibraryElementNames(LibraryStore& store,
                                             const std::vector<std::string>& libraries) {
  std::vector<std::string> names;
  for (const std::string& library : libraries) {
    if (!store.OpenLibrary(library)) continue;
    const std::size_t count = store.RecordCount();
    for (std::size_t i = 1; i <= count; ++i) {
      if (store.GoToRecord(i)) names.push_back(store.ReadText(1));
    }
  }
  return names;
}

std::string LookedUpContent(std::string_view synonyms, std::string_view name) {
  std::string content(synonyms);
  if (content.find(name) == std::string::npos) content.append(name);
  return content;
}

bool SkipsLookUp(bool only_empty, std::string_view content) { return only_empty && !content.empty(); }

std::optional<std::string> CompletionFragment(std::string_view line_before_caret) {
  static constexpr std::string_view kOpen = "【";
  const std::size_t at = line_before_caret.rfind(kOpen);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(line_before_caret.substr(at));
}

int CompletionListLeft(int editor_left, std::string_view fragment) {
  return editor_left + 6 * static_cast<int>(ToAnsiBytes(fragment).size()) + 10;
}

bool SeparatorHasExtraBreaks(std::string_view separator) {
  std::size_t breaks = 0;
  for (std::size_t at = separator.find("\r\n"); at != std::string_view::npos;
       at = separator.find("\r\n", at + 2)) {
    ++breaks;
  }
  return breaks >= 2;
}

}  // namespace brenvo
