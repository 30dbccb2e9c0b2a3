#include "workbench/list_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "ui/dialogs.h"

namespace brenvo {

namespace {
bool g_open = false;
}  // namespace

std::optional<QString> EditList(const QString& initial, const QString& prompt, const QString& title,
                                QWidget* owner, int file_buttons) {
  if (g_open) return std::nullopt;
  g_open = true;
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("ListEditor"));
  dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("Brenvo：") : title);
  dialog.resize(495, 393);
  auto* layout = new QVBoxLayout(&dialog);
  auto* prompt_box = new QPlainTextEdit(prompt.isEmpty() ? QStringLiteral("请输入数据：") : prompt);
  prompt_box->setObjectName(QStringLiteral("编辑框提示"));
  prompt_box->setReadOnly(true);
  prompt_box->setFrameShape(QFrame::NoFrame);
  prompt_box->setMaximumHeight(prompt_box->fontMetrics().lineSpacing() * 3 + 8);
  layout->addWidget(prompt_box);
  auto* text = new QPlainTextEdit(initial);
  text->setObjectName(QStringLiteral("编辑框正文"));
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(text, 1);
  auto* row = new QHBoxLayout;
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("外形框"));
  auto* frame_row = new QHBoxLayout(frame);
  frame_row->setContentsMargins(0, 0, 0, 0);
  auto button = [](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(QString::fromUtf8(name));
    return b;
  };
  QPushButton* restore = button("按钮恢复", "恢复");
  QPushButton* clear = button("按钮清空", "清空");
  QPushButton* paste = button("按钮粘贴", "粘贴");
  QPushButton* contents = button("按钮文件", "内容");
  QPushButton* names = button("按钮文件名", "文件名");
  contents->setVisible((file_buttons & kFileContents) != 0);
  names->setVisible((file_buttons & kFileNames) != 0);
  for (QPushButton* b : {restore, clear, paste, contents, names}) frame_row->addWidget(b);
  row->addWidget(frame);
  row->addStretch(1);
  QPushButton* ok = button("按钮确定", "确定");
  QPushButton* cancel = button("按钮取消", "取消");
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  QObject::connect(restore, &QPushButton::clicked, text,
                   [text, initial] { text->setPlainText(initial); });
  QObject::connect(clear, &QPushButton::clicked, text, [text] { text->clear(); });
  QObject::connect(paste, &QPushButton::clicked, text,
                   [text] { text->setPlainText(QApplication::clipboard()->text()); });
  // Chosen files are appended, each on a line of its own.
  auto append = [text](const QString& line) {
    QString all = text->toPlainText();
    if (!all.isEmpty() && !all.endsWith(QLatin1Char('\n'))) all += QLatin1Char('\n');
    text->setPlainText(all + line);
  };
  QObject::connect(contents, &QPushButton::clicked, &dialog, [&dialog, append] {
    for (const QString& file : ui::Dialogs::OpenFiles(&dialog, QStringLiteral("选择文件"))) {
      const DecodedText decoded = DecodeText(PathFromUtf8(file.toStdString()), CharsetCode::kDetect);
      if (decoded.readable) append(QString::fromStdString(decoded.text));
    }
  });
  QObject::connect(names, &QPushButton::clicked, &dialog, [&dialog, append] {
    for (const QString& file : ui::Dialogs::OpenFiles(&dialog, QStringLiteral("选择文件"))) {
      append(file);
    }
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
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
