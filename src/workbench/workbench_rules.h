#ifndef BRENVO_WORKBENCH_WORKBENCH_RULES_H_
#define BRENVO_WORKBENCH_WORKBENCH_RULES_H_
// The rules behind the workbench's trees and editors, kept apart from the widgets so that
// they can be tested directly: when an edit counts as unsaved, how new items are named,
// the order in which find visits nodes, the undo list, and how the split states divide the
// upper area between the two panels.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_store.h"

namespace brenvo {

// Text as the libraries keep it: every line break (LF, CR or CR LF) becomes CR LF. Editors
// hand back LF only.
std::string WithCrLf(std::string_view text);
// Text as editors and message boxes take it: CR LF becomes LF.
std::string WithLf(std::string_view text);

// The messages of the element tree are those of the template tree with every "模板" read as
// "元素".
std::string ForTree(std::string_view template_text, bool element_tree);

// "模板" + (record_count + 1): the name of an item added to a library of that many records
// (deleted ones included).
std::string NewItemName(std::string_view noun, std::size_t record_count);

// --- Unsaved changes ---

bool TemplateChanged(std::string_view editor_text, std::string_view stored_content);

// What the element editors show.
struct ElementEditorState {
  std::string settings_text;  // formatted from the controls of the tab that shows
  bool content_tab_showing = true;
  bool content_hidden = false;  // "不显示元素内容"
  std::string content;
};
bool ElementChanged(const ElementEditorState& editor, std::string_view stored_settings,
                    std::string_view stored_content);

// --- Find ---

enum class FindDirection { kDown, kUp };
// The first node, in the order find visits them, for which `matches` holds: downward from
// the node after `selected` to the last, then from the first; upward from the node before
// `selected` back to the first, then from the last. The selected node itself comes last
// either way. Without a selection the search starts at the first (or last) node.
std::optional<std::size_t> FindNode(std::size_t node_count, std::optional<std::size_t> selected,
                                    FindDirection direction,
                                    const std::function<bool(std::size_t)>& matches);

// --- Undo ---

struct UndoEntry {
  std::string library;
  std::string deleted_at;  // time of day
  Bookmark bookmark = kNoBookmark;
  std::string name;
};

// Deleted records of one tree, newest first.
class UndoList {
 public:
  void Push(UndoEntry entry) { entries_.push_front(std::move(entry)); }
  bool Empty() const { return entries_.empty(); }
  const UndoEntry& Newest() const { return entries_.front(); }
  void DropNewest() { entries_.pop_front(); }
  std::vector<UndoEntry> Entries() const { return {entries_.begin(), entries_.end()}; }
  // A renamed library keeps its deleted records restorable.
  void RenameLibrary(std::string_view old_name, std::string_view new_name);

 private:
  std::deque<UndoEntry> entries_;
};

enum class UndoCheck { kNothingToUndo, kOtherLibrary, kReady };
// An undo restores into the library that is selected, never into another one.
UndoCheck CheckUndo(const UndoList& list, std::string_view selected_library);

// The recovery dialog's line for an entry.
std::string RecoveryLine(const UndoEntry& entry);

// Restores every entry, the oldest first; entries whose restore fails are passed over.
void RestoreAllEntries(const std::vector<UndoEntry>& entries,
                       const std::function<bool(const UndoEntry&)>& restore);
// Restores the selected entries from the last to the first and returns the ones left: the
// unselected and those whose restore failed, in their order.
std::vector<UndoEntry> RestoreSelectedEntries(const std::vector<UndoEntry>& entries,
                                              const std::vector<bool>& selected,
                                              const std::function<bool(const UndoEntry&)>& restore);

// --- Split states of the upper area ---

inline constexpr int kSplitElementsOnly = -1;
inline constexpr int kSplitEven = 0;
inline constexpr int kSplitTemplatesOnly = 1;

struct SplitGeometry {
  int template_height = 0;
  int element_top = 0;
  int element_height = 0;
};
// The two panels above the generation panel (whose top is `generation_top`); a panel that
// gives way keeps only its header of height `header_height`. Unknown states act as even.
SplitGeometry ComputeSplit(int split_state, int generation_top, int header_height);

// --- Texts ---

std::string TemplateLibraryInfo(std::string_view library, std::size_t record_count);
std::string ElementLibraryInfo(std::string_view library, std::size_t record_count);
std::string HiddenContentInfo(std::size_t content_chars, std::string_view tab_text);
std::string UnsavedQuestion(bool element_tree, std::string_view library, std::string_view item);

// The checked element libraries as stored: node indices joined by ",". Reading skips what
// is not a number.
std::string FormatNodeIndices(const std::vector<int>& indices);
std::vector<int> ParseNodeIndices(std::string_view text);

// The checked element libraries as stored by name: joined by "/", which no library name
// holds. Names stand when the libraries move in the tree; indices do not.
std::string FormatLibraryNames(const std::vector<std::string>& names);
std::vector<std::string> ParseLibraryNames(std::string_view text);

// A tree node as the settings remember it: its library and, for an item node, the
// bookmark of its record (kNoBookmark for a library node).
struct NodeKey {
  std::string library;
  Bookmark bookmark = kNoBookmark;
};
// The node, of the tree's nodes in display order, to select at start: the saved one found
// by library name and bookmark, or its library when the record is gone; by the saved
// position only when no name was saved (a settings file from before the names were kept);
// else the first node.
std::size_t NodeToRestore(const std::vector<NodeKey>& nodes, const NodeKey& saved,
                          std::int64_t saved_index);

// HTML editor hand-over. The editor page edits the HTML source in a TEXTAREA, so the
// template goes in as it is (LF line ends, as the page keeps them) and comes back as it is
// (CR LF): nothing is wrapped around it, and tags of its own stay.
std::string ToHtmlEditor(std::string_view text);
std::string FromHtmlEditor(std::string_view html);

// The companion programs live in the folder "辅助工具" beside the main program. A tool-menu
// item starts the companion when it is installed there (a regular, executable file) and
// opens the main program's own window for the job otherwise.
inline constexpr std::string_view kCompanionFolder = "辅助工具";
std::optional<std::filesystem::path> InstalledCompanion(const std::filesystem::path& folder,
                                                        std::string_view program);

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_WORKBENCH_RULES_H_
