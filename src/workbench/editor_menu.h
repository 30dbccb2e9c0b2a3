#ifndef BRENVO_WORKBENCH_EDITOR_MENU_H_
#define BRENVO_WORKBENCH_EDITOR_MENU_H_
// What the template editor and the element content box share: their font and their popup
// menu "超级编辑框菜单".
#include <QFont>
#include <QPoint>
#include <QString>
#include <functional>

class QPlainTextEdit;

namespace brenvo {

QFont EditorFont();

// Opens the popup menu for `editor` at `position`. `whole_text` and `replace_text` stand for
// the editor's whole text: a box still receiving a big content holds only part of it. The
// editing items leave a read-only box alone.
void ShowEditorMenu(QPlainTextEdit* editor, const QPoint& position,
                    const std::function<QString()>& whole_text,
                    const std::function<void(const QString&)>& replace_text);

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_EDITOR_MENU_H_
