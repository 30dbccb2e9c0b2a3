/*
 * Pure helpers behind the workbench: line-end conversion between stored text and the editors,
 * change checks for templates and elements, a wrapping node search, the deleted-record undo list,
 * the split of the template and element panes, and the fixed info texts. They also hold the text
 * forms in which node indices and library names are saved, the choice of the node to reselect, and
 * the check for an installed companion program. None of them touches a widget; callers pass in the
 * state they need.
 */
#include "workbench/workbench_rules.h"

#include "core/file_io.h"

#include <algorithm>
#include <cctype>

#include "composition/element.h"
#include "core/split_text.h"

namespace brenvo {
namespace {

// Counts occurrences that do not overlap: the search resumes after each match, so CountOf("aaa",
// "aa") is 1.
std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace

// Turns a lone CR, a lone LF and a CR LF pair each into CR LF. For example, "a\rb\nc\r\n" becomes
// "a\r\nb\r\nc\r\n". The reserve allows for roughly one added CR per 32 characters.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skipping the LF after a CR keeps a CR LF pair from becoming two line ends.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Only CR LF pairs are replaced; a lone CR stays as it is.
std::string WithLf(std::string_view text) { return ReplaceAll(text, "\r\n", "\n"); }

std::string ForTree(std::string_view template_text, bool element_tree) {
  if (!element_tree) return std::string(template_text);
  // Every "模板" in the text becomes "元素", so the same text serves both trees.
  return ReplaceAll(template_text, "模板", "元素");
}

std::string NewItemName(std::string_view noun, std::size_t record_count) {
  // Numbers from one past the current count, e.g. noun "模板" with 3 records gives "模板4".
  return std::string(noun) + std::to_string(record_count + 1);
}

bool TemplateChanged(std::string_view editor_text, std::string_view stored_content) {
  // An empty template is stored as one blank, and a new one shows an empty editor.
  if (editor_text.empty() && stored_content == " ") return false;
  return editor_text != stored_content;
}

bool ElementChanged(const ElementEditorState& editor, std::string_view stored_settings,
                    std::string_view stored_content) {
  std::string stored(stored_settings);
  // Records of older versions kept five content-block settings; they read the same as the
  // full list with the two newer flags off.
  if (editor.content_tab_showing && CountOf(stored, kSettingsSeparator) == 4) {
    stored += std::string(kSettingsSeparator) + std::string(kFalseText) +
              std::string(kSettingsSeparator) + std::string(kFalseText);
  }
  if (editor.settings_text != stored) return true;
  // Content counts only while the content tab shows and is not hidden, because a hidden content is
  // never saved.
  return editor.content_tab_showing && !editor.content_hidden && editor.content != stored_content;
}

std::optional<std::size_t> FindNode(std::size_t node_count, std::optional<std::size_t> selected,
                                    FindDirection direction,
                                    const std::function<bool(std::size_t)>& matches) {
  if (node_count == 0) return std::nullopt;
  const bool has_selection = selected.has_value() && *selected < node_count;
  // Without a selection, the search starts just outside the list.
  const std::size_t start = has_selection                       ? *selected
                            : direction == FindDirection::kDown ? node_count - 1
                                                                : 0;
  for (std::size_t step = 1; step <= node_count; ++step) {
    // The search wraps and checks the selected node last. With 5 nodes and node 3 selected, down
    // checks 4, 0, 1, 2, 3 and up checks 2, 1, 0, 4, 3. step % node_count turns the final step
    // into 0, so the subtraction cannot go below zero.
    const std::size_t node = direction == FindDirection::kDown
                                 ? (start + step) % node_count
                                 : (start + node_count - step % node_count) % node_count;
    if (matches(node)) return node;
  }
  return std::nullopt;
}

void UndoList::RenameLibrary(std::string_view old_name, std::string_view new_name) {
  for (UndoEntry& entry : entries_) {
    // Keeps undo entries pointing at a library after it is renamed, so CheckUndo still matches
    // them.
    if (entry.library == old_name) entry.library = std::string(new_name);
  }
}

UndoCheck CheckUndo(const UndoList& list, std::string_view selected_library) {
  if (list.Empty()) return UndoCheck::kNothingToUndo;
  // Only the newest entry decides: it must belong to the selected library.
  if (list.Newest().library != selected_library) return UndoCheck::kOtherLibrary;
  return UndoCheck::kReady;
}

std::string RecoveryLine(const UndoEntry& entry) {
  return "名称：" + entry.name + "  所在库：" + entry.library + "  删除时间：" + entry.deleted_at;
}

void RestoreAllEntries(const std::vector<UndoEntry>& entries,
                       const std::function<bool(const UndoEntry&)>& restore) {
  // Restores from the back of the list, and each result is ignored.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) restore(*it);
}

std::vector<UndoEntry> RestoreSelectedEntries(
    const std::vector<UndoEntry>& entries, const std::vector<bool>& selected,
    const std::function<bool(const UndoEntry&)>& restore) {
  std::vector<bool> keep(entries.size(), true);
  // Walks from the back like RestoreAllEntries. A flag missing from a shorter `selected` counts as
  // not selected. Entries that are selected and restored are dropped; failed and unselected ones
  // are returned in their original order.
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (i < selected.size() && selected[i] && restore(entries[i])) keep[i] = false;
  }
  std::vector<UndoEntry> left;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (keep[i]) left.push_back(entries[i]);
  }
  return left;
}

SplitGeometry ComputeSplit(int split_state, int generation_top, int header_height) {
  // Any other state is treated as the even split.
  if (split_state != kSplitElementsOnly && split_state != kSplitTemplatesOnly) {
    split_state = kSplitEven;
  }
  // With generation_top 600 and header_height 30, the even split gives each pane 300.
  // Elements-only gives the template pane 30, and the element pane starts at 30 with a height of
  // 570. Templates-only mirrors this: 570 for templates, 30 for elements.
  const int body = split_state == kSplitEven ? generation_top / 2 : generation_top - header_height;
  SplitGeometry geometry;
  geometry.template_height = split_state == kSplitElementsOnly ? header_height : body;
  geometry.element_top = geometry.template_height;
  geometry.element_height = split_state == kSplitTemplatesOnly ? header_height : body;
  return geometry;
}

std::string TemplateLibraryInfo(std::string_view library, std::size_t record_count) {
  // Paragraphs are separated by blank lines in CR LF form, matching the editors' stored line ends.
  return "您当前选中了模板库《" + std::string(library) +
         "》，请在左边点击‘新建模板’图标增加一个模板（即第二个图标）方可进入编辑和保存！\r\n\r\n"
         "选中模板库节点，在生成时将随机选择库下任一模板进行调用组合！\r\n\r\n"
         "当前模板库中的模板，可以调用当前选定或打勾的元素库中的全部元素！\r\n\r\n"
         "当前模板库总共有 " +
         std::to_string(record_count) + " 个模板";
}

std::string ElementLibraryInfo(std::string_view library, std::size_t record_count) {
  return "您当前选中了元素库《" + std::string(library) +
         "》，请在左边点击‘新建元素’图标增加一个元素（即第二个图标）方可进入编辑和保存！\r\n\r\n"
         "当前选定的元素库或被打勾的元素库，其下全部元素可被当前模板调用！\r\n\r\n"
         "当前元素库总共有 " +
         std::to_string(record_count) + " 个元素";
}

std::string HiddenContentInfo(std::size_t content_chars, std::string_view tab_text) {
  return "元素内容禁止显示，总 " + std::to_string(content_chars) + " 个字符\r\n\r\n本功能仅‘" +
         std::string(tab_text) +
         "型’元素有效。当禁止显示时，对元素所作出的修改进行保存时，仅保存该元素的参数，而不保存它的"
         "内容文本！";
}

std::string UnsavedQuestion(bool element_tree, std::string_view library, std::string_view item) {
  // One noun fills every place in the question, so the template and element trees share it.
  const std::string noun = element_tree ? "元素" : "模板";
  return noun + "库《" + std::string(library) + "》中的《" + std::string(item) + "》" + noun +
         "已经修改，是否保存？\r\n\r\n【是】保存，【否】不保存，【取消】返回该" + noun;
}

// Joins with commas and no spaces, e.g. {3, 10} gives "3,10".
std::string FormatNodeIndices(const std::vector<int>& indices) {
  std::string out;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(indices[i]);
  }
  return out;
}

std::vector<int> ParseNodeIndices(std::string_view text) {
  std::vector<int> indices;
  for (std::string_view part : SplitTextViews(text, ",")) {
    // Empty parts, and parts with any non-digit (including a minus sign), are skipped. "3,,x,10"
    // gives {3, 10}.
    if (part.empty() ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    // Nine digits at most keep std::stoi below the int limit, so it cannot throw.
    if (part.size() > 9) continue;
    indices.push_back(std::stoi(std::string(part)));
  }
  return indices;
}

// Joined with '/'; ParseLibraryNames splits them again and drops empty names.
std::string FormatLibraryNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out += names[i];
  }
  return out;
}

std::vector<std::string> ParseLibraryNames(std::string_view text) {
  std::vector<std::string> names;
  for (std::string_view part : SplitTextViews(text, "/")) {
    if (!part.empty()) names.emplace_back(part);
  }
  return names;
}

std::size_t NodeToRestore(const std::vector<NodeKey>& nodes, const NodeKey& saved,
                          std::int64_t saved_index) {
  if (nodes.empty()) return 0;
  // With no saved library, the saved index is used when it is in range, and 0 otherwise.
  if (saved.library.empty()) {
    return saved_index >= 0 && static_cast<std::size_t>(saved_index) < nodes.size()
               ? static_cast<std::size_t>(saved_index)
               : 0;
  }
  std::optional<std::size_t> library;
  // An exact library and bookmark match wins at once. Otherwise the first node of that library
  // carrying kNoBookmark is used, and otherwise node 0.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].library != saved.library) continue;
    if (nodes[i].bookmark == saved.bookmark) return i;
    if (nodes[i].bookmark == kNoBookmark && !library) library = i;
  }
  return library.value_or(0);
}

// The HTML editor takes LF line ends and gives back CR LF, like the plain editor.
std::string ToHtmlEditor(std::string_view text) { return WithLf(text); }

std::string FromHtmlEditor(std::string_view html) { return WithCrLf(html); }

std::optional<std::filesystem::path> InstalledCompanion(const std::filesystem::path& folder,
                                                        std::string_view program) {
  const std::filesystem::path path = folder / PathFromUtf8(program);
  std::error_code error;
  // std::filesystem::status follows symbolic links. Any error, or a target that is not a regular
  // file, counts as not installed.
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  using std::filesystem::perms;
  // At least one execute bit (owner, group or others) must be set.
  if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) ==
      perms::none) {
    return std::nullopt;
  }
  return path;
}

}  // namespace brenvo
