#ifndef BRENVO_WORKBENCH_EDITING_AIDS_H_
#define BRENVO_WORKBENCH_EDITING_AIDS_H_
// The rules of the template editing aids, without Qt: the elements a template references
// created in a library, the names of the active libraries, the content a look-up gives an
// element, the completion fragment and where its list goes, the block separator's guard.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_store.h"

namespace brenvo {

// The settings of an element the aids create: content blocks, a line break between blocks,
// a different block for every reference, 1 to 3 blocks joined with "。".
inline constexpr std::string_view kAidElementSettings =
    "\r\n┊?┊真┊?┊假┊?┊。┊?┊0┊?┊假┊?┊假┊?┊假┊?┊1┊?┊3┊?┊。";

inline constexpr std::string_view kWrapNeedsSelection = "请先选定模板中的某词组，然后才能套上【】";
inline constexpr std::string_view kBracketNeedsSelection = "请先选择一段文本再执行自动套【】";
inline constexpr std::string_view kBracketNeedsLibrary =
    "请先选择一个元素库！这样才能将模板中引用到的该元素库下元素的文本串加【】";
inline constexpr std::string_view kBracketNoNames = "当前元素库中没有元素，没有可套【】的元素名";
inline constexpr std::string_view kCreateNeedsLibrary = "请先选中一个元素库或元素！";
inline constexpr std::string_view kSeparatorGuardTitle = "本信息仅在本次应用程序运行期间显示一次";
extern const std::string_view kSeparatorGuardText;

// The names a template references, in text order, a name as often as it is referenced.
std::vector<std::string> ReferencedNames(std::string_view template_text);

// What making sure of one referenced element did.
enum class EnsuredState { kMade, kRestored, kPresent, kFailed };
struct EnsuredElement {
  EnsuredState state = EnsuredState::kFailed;
  Bookmark bookmark = kNoBookmark;
  std::string content;  // what it holds now
};
// Finds the element in `library` (marked records included): a missing one is added with
// empty content and the aids' settings, a marked one is brought back with empty content.
EnsuredElement EnsureElement(LibraryStore& store, const std::string& library,
                             const std::string& name);

// Field 1 of every record of the libraries in order (marked records included), for the
// bracketing of names. A library that cannot be opened gives none.
std::vector<std::string> LibraryElementNames(LibraryStore& store,
                                             const std::vector<std::string>& libraries);

// The content a look-up gives an element: the synonyms found (one a line), with the name
// appended when they do not hold it; the name alone when nothing was found.
std::string LookedUpContent(std::string_view synonyms, std::string_view name);
// Whether the look-up skips an element: "只填充空内容的元素" is checked and it has content.
bool SkipsLookUp(bool only_empty, std::string_view content);

// The completion fragment: from the last "【" of the caret's line up to the caret; nothing
// when the line holds no "【" before the caret.
std::optional<std::string> CompletionFragment(std::string_view line_before_caret);
// The completion list's left edge: the editor's left + 6 pixels per byte of the fragment in
// the system code page + 10.
int CompletionListLeft(int editor_left, std::string_view fragment);

// Whether the block separator holds more than one line break (the guard's question).
bool SeparatorHasExtraBreaks(std::string_view separator);

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_EDITING_AIDS_H_
