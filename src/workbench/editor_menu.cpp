#include "workbench/editor_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "ui/dialogs.h"

namespace brenvo {

QFont EditorFont() {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
  font.setPointSize(11);
  return font;
}

void ShowEditorMenu(QPlainTextEdit* editor, const QPoint& position,
                    const std::function<QString()>& whole_text,
                    const std::function<void(const QString&)>& replace_text) {
  QWidget* window = editor->window();
  auto replace = [editor, replace_text](const QString& text) {
    if (!editor->isReadOnly()) replace_text(text);
  };
  QMenu menu(window);
  menu.setObjectName(QStringLiteral("超级编辑框菜单"));
  menu.addAction(QStringLiteral("剪切"), editor, &QPlainTextEdit::cut);
  menu.addAction(QStringLiteral("复制"), editor, &QPlainTextEdit::copy);
  menu.addAction(QStringLiteral("粘贴"), editor, &QPlainTextEdit::paste);
  menu.addAction(QStringLiteral("全复制"), editor,
                 [whole_text] { QGuiApplication::clipboard()->setText(whole_text()); });
  menu.addAction(QStringLiteral("全粘贴"), editor,
                 [replace] { replace(QGuiApplication::clipboard()->text()); });
  menu.addAction(QStringLiteral("删除"), editor, [editor] {
    if (!editor->isReadOnly()) editor->textCursor().removeSelectedText();
  });
  menu.addAction(QStringLiteral("撤销"), editor, &QPlainTextEdit::undo);
  menu.addAction(QStringLiteral("全选"), editor, &QPlainTextEdit::selectAll);
  menu.addAction(QStringLiteral("清空"), editor, [replace] { replace(QString()); });
  menu.addSeparator();
  menu.addAction(QStringLiteral("总行数"), editor, [window, editor] {
    ui::Dialogs::Show(window, QStringLiteral("当前总共有 %1 行").arg(editor->blockCount()));
  });
  menu.addAction(QStringLiteral("当前行"), editor, [window, editor] {
    ui::Dialogs::Show(
        window, QStringLiteral("当前正在第 %1 行").arg(editor->textCursor().blockNumber() + 1));
  });
  menu.exec(editor->mapToGlobal(position));
}

}  // namespace brenvo
