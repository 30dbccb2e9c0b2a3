#include "regex_assistant/ui/input_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QQueue>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "encoding/text_file.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo::ui {
namespace {

struct TestState {
  QQueue<InputDialogResult> results;
  QString last_prompt;
};

TestState& Test() {
  static TestState state;
  return state;
}

const QString kFileFilter =
    QStringLiteral("文本文本 (*.txt *.text *.ini *.htn *.html);;全部文件 (*)");

}  // namespace

InputDialog::InputDialog(const InputDialogOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  if (options_.prompt.isEmpty()) {
    options_.prompt =
        options_.read_only ? QStringLiteral("以下为信息详情：") : QStringLiteral("请输入数据：");
  }
  setWindowTitle(options_.title.isEmpty() ? Dialogs::kProgramTitle : options_.title);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(options_.margin, options_.margin, options_.margin, options_.margin);

  auto* prompt = Named(new QPlainTextEdit(options_.prompt, this), "编辑框提示");
  prompt->setReadOnly(true);
  prompt->setFrameShape(QFrame::NoFrame);
  prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  const int prompt_lines = static_cast<int>(options_.prompt.count('\n')) + 1;
  prompt->setFixedHeight(QFontMetrics(prompt->font()).lineSpacing() * prompt_lines + 10);
  layout->addWidget(prompt);

  editor_ = Named(new QPlainTextEdit(options_.initial, this), "编辑框正文");
  editor_->setMinimumHeight(std::max(options_.editor_height, 40));
  if (!options_.scroll_bars) {
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (options_.read_only) {
    editor_->setReadOnly(true);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #f0f0f0; color: #555; }"));
  }
  layout->addWidget(editor_, 1);

  auto* buttons = new QHBoxLayout;
  auto add = [&](std::string_view caption) {
    QPushButton* button = NamedButton(caption, caption);
    button->setAutoDefault(false);
    buttons->addWidget(button);
    return button;
  };
  QPushButton* files = add("文件..");
  QPushButton* names = add("文件名..");
  QPushButton* restore = add("恢复");
  QPushButton* paste = add("粘贴");
  QPushButton* clear = add("清空");
  buttons->addStretch(1);
  QPushButton* ok = add("确定");
  QPushButton* cancel = add("取消");
  layout->addLayout(buttons);

  connect(files, &QPushButton::clicked, this, [this] { AppendFiles(true); });
  connect(names, &QPushButton::clicked, this, [this] { AppendFiles(false); });
  connect(restore, &QPushButton::clicked, this, [this] {
    if (options_.initial.isEmpty()) {
      Dialogs::Show(this, QStringLiteral("启动值为空！"));
      return;
    }
    editor_->setPlainText(options_.initial);
  });
  connect(paste, &QPushButton::clicked, this,
          [this] { editor_->setPlainText(QApplication::clipboard()->text()); });
  connect(clear, &QPushButton::clicked, editor_, &QPlainTextEdit::clear);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  if (options_.read_only) {
    for (QPushButton* b : {files, names, restore, paste, clear, ok}) b->hide();
    cancel->setText(QStringLiteral("关闭(&G)"));
  } else {
    ok->setDefault(true);
  }
  resize(560, 300);
}

QString InputDialog::Text() const { return editor_->toPlainText(); }

void InputDialog::done(int result) {
  if (result != QDialog::Accepted && !options_.read_only && Text() != options_.initial &&
      Dialogs::Ask(this, QStringLiteral("内容已被改动，是否要放弃？"), Dialogs::kProgramTitle) !=
          QMessageBox::Yes) {
    return;
  }
  QDialog::done(result);
}

void InputDialog::AppendFiles(bool contents) {
  const QStringList paths =
      Dialogs::OpenFiles(this,
                         QStringLiteral("选择多个文件，将导入其") +
                             (contents ? QStringLiteral("文件内容") : QStringLiteral("文件路径")),
                         QString(), kFileFilter);
  QString text = editor_->toPlainText();
  // A file that is not text is left out and listed once, never appended as garbage.
  FileRunReport report;
  for (const QString& path : paths) {
    if (contents) {
      const std::filesystem::path file = PathFromUtf8(S(path));
      Result<TextFileContent> read = ReadTextFile(file, TextFileEncoding::kAnsi);
      if (!read) {
        report.unreadable.push_back({file, read.error().message});
        continue;
      }
      text += Q(read->text);
    } else {
      text += path;
    }
    text += '\n';
  }
  editor_->setPlainText(text);
  if (!report.unreadable.empty()) {
    Dialogs::Inform(this, Q(FileRunMessage("部分文件不是文本文件，未导入。", report)));
  }
}

InputDialogResult InputDialog::Run(QWidget* parent, const InputDialogOptions& options) {
  TestState& test = Test();
  test.last_prompt = options.prompt;
  if (!test.results.isEmpty()) return test.results.dequeue();
  InputDialog dialog(options, parent);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  return {accepted, dialog.Text()};
}

void InputDialog::SetNextResult(const InputDialogResult& result) { Test().results.enqueue(result); }

QString InputDialog::LastPrompt() { return Test().last_prompt; }

}  // namespace brenvo::ui
