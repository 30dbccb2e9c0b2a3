#include "ui/list_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "encoding/text_file.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"

namespace brenvo {

namespace {

bool g_open = false;

// The file chooser of "内容" and "文件名".
const QString kFileFilter =
    QStringLiteral("文本文件(*.txt *.text *.ini *.htn *.html);;全部文件(*)");

class ListEditor : public QDialog {
 public:
  ListEditor(const QString& initial, QWidget* owner) : QDialog(owner), initial_(initial) {}
  QPlainTextEdit* text = nullptr;

 protected:
  // The close box gives up a changed list only when the user says so.
  void closeEvent(QCloseEvent* event) override {
    if (text->toPlainText() != initial_ &&
        ui::Dialogs::Ask(this, QStringLiteral("内容已被改动，是否要放弃？"),
                         ui::Dialogs::kProgramTitle, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Information) != QMessageBox::Yes) {
      event->ignore();
      return;
    }
    QDialog::closeEvent(event);
  }

 private:
  QString initial_;
};

}  // namespace

std::optional<QString> EditList(const QString& initial, const QString& prompt, const QString& title,
                                QWidget* owner, int file_buttons) {
  if (g_open) return std::nullopt;
  g_open = true;
  // The box shows line breaks as LF; the initial text may hold CR LF.
  QString shown_initial = initial;
  shown_initial.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ListEditor dialog(shown_initial, owner);
  dialog.setObjectName(QStringLiteral("ListEditor"));
  dialog.setWindowTitle(title.isEmpty() ? ui::Dialogs::kProgramTitle : title);
  dialog.resize(495, 393);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(5, 5, 5, 5);
  auto* prompt_box = ui::NamedTextBox(
      "编辑框提示", ui::S(prompt.isEmpty() ? QStringLiteral("请输入数据：") : prompt));
  prompt_box->setReadOnly(true);
  prompt_box->setFrameShape(QFrame::NoFrame);
  prompt_box->setMaximumHeight(prompt_box->fontMetrics().lineSpacing() * 3 + 8);
  layout->addWidget(prompt_box);
  QPlainTextEdit* text = ui::NamedTextBox("编辑框正文");
  text->setPlainText(shown_initial);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  dialog.text = text;
  layout->addWidget(text, 1);
  auto* row = new QHBoxLayout;
  auto* frame = ui::Named(new QFrame, "外形框");
  auto* frame_row = new QHBoxLayout(frame);
  frame_row->setContentsMargins(0, 0, 0, 0);
  QPushButton* restore = ui::NamedButton("按钮恢复", "恢复");
  QPushButton* clear = ui::NamedButton("按钮清空", "清空");
  QPushButton* paste = ui::NamedButton("按钮粘贴", "粘贴");
  QPushButton* contents = ui::NamedButton("按钮文件", "内容");
  QPushButton* names = ui::NamedButton("按钮文件名", "文件名");
  contents->setVisible((file_buttons & kFileContents) != 0);
  names->setVisible((file_buttons & kFileNames) != 0);
  for (QPushButton* b : {restore, clear, paste, contents, names}) frame_row->addWidget(b);
  row->addWidget(frame);
  row->addStretch(1);
  QPushButton* ok = ui::NamedButton("按钮确定", "确定");
  QPushButton* cancel = ui::NamedButton("按钮取消", "取消");
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  QObject::connect(restore, &QPushButton::clicked, &dialog, [&dialog, text, shown_initial] {
    if (shown_initial.isEmpty()) {
      ui::Dialogs::Inform(&dialog, QStringLiteral("启动值为空！"));
    } else {
      text->setPlainText(shown_initial);
    }
  });
  QObject::connect(clear, &QPushButton::clicked, text, [text] { text->clear(); });
  QObject::connect(paste, &QPushButton::clicked, text,
                   [text] { text->setPlainText(QApplication::clipboard()->text()); });
  // Each chosen file's text (or path) is appended, followed by a line end; files that are
  // not text are left out and listed once at the end.
  auto append_files = [&dialog, text](const QString& what, bool contents) {
    const QStringList files = ui::Dialogs::OpenFiles(
        &dialog, QStringLiteral("选择多个文件，将导入其") + what, {}, kFileFilter);
    FileRunReport report;
    for (const QString& file : files) {
      QString added = file;
      if (contents) {
        const std::filesystem::path path = PathFromUtf8(ui::S(file));
        Result<TextFileContent> read = ReadTextFile(path, TextFileEncoding::kAnsi);
        if (!read) {
          report.unreadable.push_back({path, read.error().message});
          continue;
        }
        added = ui::Q(read->text);
      }
      text->setPlainText(text->toPlainText() + added + QLatin1Char('\n'));
      QCoreApplication::processEvents();
    }
    if (!report.unreadable.empty()) {
      ui::Dialogs::Inform(&dialog, ui::Q(FileRunMessage("部分文件不是文本文件，未导入。", report)));
    }
  };
  QObject::connect(contents, &QPushButton::clicked, &dialog,
                   [append_files] { append_files(QStringLiteral("文件内容"), true); });
  QObject::connect(names, &QPushButton::clicked, &dialog,
                   [append_files] { append_files(QStringLiteral("文件路径"), false); });
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  ui::PlaceWindow(dialog);
  text->setFocus();
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  g_open = false;
  if (!confirmed) return std::nullopt;
  // Lists are kept with CR LF line ends, as the phrase lists are read.
  QString result = text->toPlainText();
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return result;
}

}  // namespace brenvo
