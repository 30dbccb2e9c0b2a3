#ifndef BRENVO_UI_LIST_EDITOR_H_
#define BRENVO_UI_LIST_EDITOR_H_
// The list editor: a modal dialog for a list kept as text, one entry per line (the title
// phrase lists, the list of databases).
#include <QString>
#include <optional>

class QWidget;

namespace brenvo {

// The edited text when the user confirms with "确定"; nothing when the editor is cancelled
// or another list editor is already open. An empty prompt is "请输入数据：", an empty title
// "Brenvo：".
enum ListFileButtons { kNoFileButtons = 0, kFileContents = 1, kFileNames = 2 };
std::optional<QString> EditList(const QString& initial, const QString& prompt, const QString& title,
                                QWidget* owner, int file_buttons = kNoFileButtons);

}  // namespace brenvo

#endif  // BRENVO_UI_LIST_EDITOR_H_
