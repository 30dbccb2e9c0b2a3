/*
 * A tool window that converts Chinese text between simplified and traditional script, or into
 * Big5, in one of four modes taken from its combo box. Convert works on its own source box.
 * ConvertTo applies the mode to the editor's current template or element, to a whole template or
 * element library, or to files chosen from disk. The library and file conversions run on the
 * window's background job, and their completion callbacks write the results back and report them
 * in this window.
 */
#include "article_tools/ui/script_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "article_tools/library_texts.h"
#include "article_tools/script_text.h"
#include "core/file_io.h"
#include "library/library_stores.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// Returns the word for a template or an element, used in the messages for both kinds.
QString Noun(LibraryKind kind) {
  return kind == LibraryKind::kTemplate ? QStringLiteral("模板") : QStringLiteral("元素");
}

}  // namespace

ScriptWindow::ScriptWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "繁简汉字互转器", owner) {
  setWindowTitle(QStringLiteral("繁简汉字互转器"));
  auto* root = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  mode_ = ui::Named(new QComboBox, "组合框类型");
  for (const char* item : {"简体到繁体", "繁体到简体", "简体到Big5", "繁体到Big5"}) {
    mode_->addItem(QString::fromUtf8(item));
  }
  auto* paste = ui::NamedButton("粘贴↓", "粘贴↓");
  auto* convert = ui::NamedButton("转换>>", "转换>>");
  auto* copy = ui::NamedButton("复制↓", "复制↓");
  // The "转换到 >>" button applies the mode to whatever target the more_ combo names.
  auto* convert_to = ui::NamedButton("转换到 >>", "转换到 >>");
  more_ = ui::Named(new QComboBox, "组合框更多");
  for (const char* item : {"当前模板", "当前元素", "当前模板库", "当前元素库", "外部文件.."}) {
    more_->addItem(QString::fromUtf8(item));
  }
  for (QWidget* w : std::initializer_list<QWidget*>{mode_, paste, convert, copy, convert_to,
                                                    more_}) {
    row->addWidget(w);
  }
  row->addStretch(1);
  root->addLayout(row);
  auto* boxes = new QHBoxLayout;
  source_ = ui::NamedTextBox("编辑框原文", "要转换的原文。\r\n\r\n然后单击上面的转换按钮即可转换");
  result_ = ui::NamedTextBox("编辑框转换后", "转换后的内容");
  boxes->addWidget(source_);
  boxes->addWidget(result_);
  root->addLayout(boxes, 1);
  connect(paste, &QPushButton::clicked, this,
          [this] { source_->setPlainText(QApplication::clipboard()->text()); });
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(result_->toPlainText()); });
  connect(convert, &QPushButton::clicked, this, &ScriptWindow::Convert);
  // Choosing a mode also converts the source box straight away.
  connect(mode_, &QComboBox::activated, this, &ScriptWindow::Convert);
  connect(convert_to, &QPushButton::clicked, this, &ScriptWindow::ConvertTo);
  resize(640, 400);
}

// Jobs are stopped while the window still exists, since the completion callbacks of ConvertLibrary
// and StartFiles use this window.
ScriptWindow::~ScriptWindow() { StopJobs(); }

ScriptMode ScriptWindow::Mode() const {
  // A combo with no current index reports -1, which is clamped to 0. The mode is then the index
  // plus one: "简体到繁体" gives 1 and "繁体到Big5" gives 4.
  return static_cast<ScriptMode>(std::max(0, mode_->currentIndex()) + 1);
}

void ScriptWindow::Convert() {
  result_->setPlainText(ui::FromStoredLines(
      ConvertScriptText(Mode(), ui::ToStoredLines(source_->toPlainText()))));
}

void ScriptWindow::ConvertTo() {
  // Indices 0 to 3 follow the order of the more_ items. Index 4, "外部文件..", and any other index
  // open the file dialog.
  switch (more_->currentIndex()) {
    case 0:
      return ConvertEditor(LibraryKind::kTemplate);
    case 1:
      return ConvertEditor(LibraryKind::kElement);
    case 2:
      return ConvertLibrary(LibraryKind::kTemplate, more_->currentText());
    case 3:
      return ConvertLibrary(LibraryKind::kElement, more_->currentText());
    default: {
      const QStringList chosen = ui::Dialogs::OpenFiles(
          this, QStringLiteral("选择多个将应用当前繁简转换设置的文本文件（仅支持 Ansi 编码）："),
          QString(),
          QStringLiteral("文本文件 (*.txt *.text *.ini *.inf);;网页文件 (*.htm *.html);;全部文件 (*)"));
      std::vector<std::filesystem::path> files;
      for (const QString& file : chosen) files.push_back(PathFromUtf8(S(file)));
      // A cancelled dialog yields no files, and then no job is started.
      if (!files.empty()) StartFiles(files);
    }
  }
}

void ScriptWindow::ConvertEditor(LibraryKind kind) {
  const ui::WorkbenchAccess& access = context().workbench;
  // Both workbench callbacks are needed. The editor text is replaced in place and is not saved to
  // the library.
  if (!access.editor_text || !access.set_editor_text) return;
  access.set_editor_text(kind, ConvertScriptText(Mode(), access.editor_text(kind)));
  result_->setPlainText(QStringLiteral("已转换到当前") + Noun(kind) +
                        QStringLiteral("。您需要手动点保存才会保存到库中"));
}

void ScriptWindow::ConvertLibrary(LibraryKind kind, const QString& item) {
  LibraryStore* store = kind == LibraryKind::kTemplate ? context().templates : context().elements;
  const ui::WorkbenchAccess& access = context().workbench;
  // Nothing happens, without any message, when the store or the current-library callback is
  // missing or when a job is already running.
  if (store == nullptr || !access.current_library || job().IsRunning()) return;
  if (ui::Dialogs::Ask(this,
                       QStringLiteral("确定要将当前繁简体转换设置应用到") + item +
                           QStringLiteral("吗？库下的全部项目将被转换"),
                       {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  // The library's texts are read on the calling thread before the job starts. A failed read ends
  // the call without a message.
  auto texts = ReadLibraryTexts(*store, kind, access.current_library(kind));
  if (!texts) return;
  ShowStatus(QStringLiteral("正在转换.."));
  const ScriptMode mode = Mode();
  job().Start<std::optional<LibraryTexts>>(
      [texts = std::move(*texts), mode](StopFlag& stop,
                                        ui::Progress& progress) -> std::optional<LibraryTexts> {
        // The job converts its own copy record by record. It checks the stop flag before each
        // record and reports done against total, so stopping leaves the library unchanged. For
        // example, with 4 records the counts go from 1/4 to 4/4.
        LibraryTexts changed = texts;
        std::int64_t done = 0;
        for (auto& [bookmark, content] : changed.records) {
          if (stop.IsSet()) return std::nullopt;
          content = ConvertScriptText(mode, content);
          progress.SetCount(++done, static_cast<std::int64_t>(changed.records.size()));
        }
        return changed;
      },
      [this, kind, store](std::optional<LibraryTexts> changed) {
        // A stopped job yields nullopt, and then nothing is written.
        if (!changed) return;
        if (const Status written = WriteLibraryTexts(*store, *changed); !written) {
          ui::Dialogs::Inform(this, Q(written.error().message));
          return;
        }
        ShowStatus(QStringLiteral("转换完成"));
        result_->setPlainText(QStringLiteral("已批量转换到当前") + Noun(kind) +
                              QStringLiteral("库，并已自动保存入库。"));
        // After a successful write, the workbench's tree for that kind is reloaded when a callback
        // for it is set.
        if (context().workbench.reload_tree) context().workbench.reload_tree(kind);
      });
}

bool ScriptWindow::StartFiles(const std::vector<std::filesystem::path>& files) {
  const ScriptMode mode = Mode();
  // Returns whether the job started. The file list and the mode are captured by value, so later
  // changes to the combo do not affect a running job.
  return job().Start<FileRunReport>(
      [files, mode](StopFlag& stop, ui::Progress&) {
        return ConvertScriptFiles(files, mode, stop);
      },
      [this](FileRunReport report) {
        ui::Dialogs::Inform(this, Q(FileRunMessage("批量转换完成", report)));
      });
}

}  // namespace brenvo
