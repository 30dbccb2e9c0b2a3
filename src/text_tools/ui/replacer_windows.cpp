/*
 * Builds two replacement windows. PhrasePairWindow fills a template once per phrase with
 * FillPhraseTemplates on a worker and either shows the result or writes it to a file. It also
 * keeps a list of named templates in templates_, loaded from and saved to the settings section
 * kPhraseSection. TextReplacerWindow builds a TextReplacer from its widgets and applies it to the
 * source box, to the workbench's current element or template through context().workbench
 * callbacks, to every record of a library, or to chosen files. Every action that uses the pattern
 * checks PatternUsable first, so a bad pattern produces a warning dialog instead of a run.
 */
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/atomic_file.h"
#include "encoding/text_encoding.h"
#include "library/library_stores.h"
#include "settings/settings_store.h"
#include "text_tools/ui/text_tool_windows.h"
#include "text_tools/ui/window_kit.h"
#include "ui/dialogs.h"

namespace brenvo {

using text_tools_ui::BoxText;
using text_tools_ui::CopyFrom;
using text_tools_ui::PasteInto;
using text_tools_ui::SetBoxText;

namespace {

// Passed to ToolWindow as the window name, and selected as the settings section before the
// template list is loaded or saved.
constexpr std::string_view kPhraseSection = "词组对应替换器";
const QString kTextFiles =
    QStringLiteral("文本文件 (*.txt *.text *.ini *.inf);;网页文件 (*.htm *.html);;全部文件 (*)");

// With stretch_end the widgets hug the left edge. Rows that should stretch one of their own
// widgets pass false and set that stretch themselves.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch_end = true) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  if (stretch_end) row->addStretch(1);
  return row;
}

}  // namespace

// --- The phrase-pair replacer ---

PhrasePairWindow::PhrasePairWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, std::string(kPhraseSection), owner) {
  setWindowTitle(kTitle);
  auto* root = new QGridLayout(this);
  words_ = ui::NamedListBox("编辑框关键词");
  template_ = ui::NamedTextBox("编辑框模板",
                               "<a href=\"http://www.example.com/s?wd=<U8关键词>\"><关键词></a>\n");
  result_ = ui::NamedTextBox("编辑框结果");
  auto* paste_words = ui::NamedButton("粘贴关键词", "粘贴↓");
  auto* paste_template = ui::NamedButton("粘贴模板", "粘贴↓");
  auto* copy = ui::NamedButton("复制", "复制");
  root->addLayout(Row({new QLabel(QStringLiteral("词组 - 一行一个")), paste_words}), 0, 0);
  root->addWidget(words_, 1, 0, 3, 1);

  names_ = ui::Named(new QComboBox, "组合框模板名");
  names_->setEditable(true);
  names_->setMinimumWidth(160);
  auto* add = ui::NamedButton("添加模板", "+");
  auto* remove = ui::NamedButton("删除模板", "-");
  auto* update = ui::NamedButton("修改模板", "√");
  for (QPushButton* b : {add, remove, update}) b->setFixedWidth(30);
  root->addLayout(
      Row({new QLabel(QStringLiteral("模板：")), names_, add, remove, update, paste_template}), 0,
      1);
  root->addWidget(template_, 1, 1);
  to_file_ = ui::NamedCheck("选择框到文件", "输出到文件");
  path_ = ui::NamedEdit("编辑框路径", text_tools_ui::HomeDefault("代码.txt"));
  auto* browse = ui::NamedButton("选择路径", "..");
  browse->setFixedWidth(30);
  auto* run = ui::NamedButton("替换", "替换");
  auto* file_row = Row({to_file_, path_, browse, run}, false);
  // Index 1 of the file row is path_, so the path edit takes the spare width.
  file_row->setStretch(1, 1);
  root->addLayout(file_row, 2, 1);
  root->addLayout(Row({new QLabel(QStringLiteral("替换结果：")), copy}), 3, 1, Qt::AlignBottom);
  root->addWidget(result_, 4, 0, 1, 2);
  root->setRowStretch(1, 1);
  root->setRowStretch(4, 2);

  connect(paste_words, &QPushButton::clicked, this, [this] { PasteInto(words_); });
  connect(paste_template, &QPushButton::clicked, this, [this] { PasteInto(template_); });
  connect(copy, &QPushButton::clicked, this, [this] { CopyFrom(result_); });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = ui::Dialogs::SaveFile(this, QStringLiteral("保存到："), path_->text(),
                                                 QStringLiteral("txt文件 (*.txt);;全部文件 (*)"));
    if (chosen.isEmpty()) return;
    // A chosen path containing no '.' gets .txt appended; for example, out becomes out.txt.
    path_->setText(chosen.contains('.') ? chosen : chosen + QStringLiteral(".txt"));
  });
  connect(add, &QPushButton::clicked, this, [this] {
    // The new template's name is the editable combo's current text. The list is saved as soon as
    // it changes.
    templates_.Add(ui::S(names_->currentText()), BoxText(template_));
    ShowTemplates();
    SaveTemplates();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // RemoveSelected reports false when no template is selected, and nothing is removed then.
    if (!templates_.RemoveSelected()) {
      ui::Dialogs::Show(this, QStringLiteral("删除模板前请先选择该模板！"));
      return;
    }
    ShowTemplates();
    // After removal the template box shows whichever template templates_ now reports as selected,
    // if any.
    if (const NamedTemplate* selected = templates_.SelectedTemplate()) {
      SetBoxText(template_, selected->text);
    }
    SaveTemplates();
  });
  connect(update, &QPushButton::clicked, this, [this] {
    if (!templates_.UpdateSelected(ui::S(names_->currentText()), BoxText(template_))) {
      ui::Dialogs::Show(this, QStringLiteral("修改模板前请先选择该模板！"));
      return;
    }
    ShowTemplates();
    SaveTemplates();
  });
  // activated fires only on a user pick, not on the setCurrentIndex calls in ShowTemplates, so
  // rebuilding the list does not overwrite the template box.
  connect(names_, &QComboBox::activated, this, [this](int index) {
    templates_.Select(index);
    if (const NamedTemplate* selected = templates_.SelectedTemplate()) {
      SetBoxText(template_, selected->text);
    }
  });
  connect(run, &QPushButton::clicked, this, &PhrasePairWindow::Run);

  binding()
      .Text("上次模板", template_)
      .Value(
          "输出到文件", [this] { return std::string(to_file_->isChecked() ? "真" : "假"); },
          [this](const std::string& v) { to_file_->setChecked(v == "真"); })
      .Text("输出路径", path_);
  resize(760, 560);
}

void PhrasePairWindow::AfterRestore() {
  // Without a settings store the template list stays empty and is never saved.
  if (!context().settings) return;
  // The section is selected before every Load and Save.
  context().settings->SelectSection(kPhraseSection);
  templates_.Load(*context().settings);
  ShowTemplates();
}

void PhrasePairWindow::SaveTemplates() {
  if (!context().settings) return;
  context().settings->SelectSection(kPhraseSection);
  templates_.Save(*context().settings);
}

void PhrasePairWindow::closeEvent(QCloseEvent* event) {
  // The job is stopped before the templates are saved and the base close handling runs.
  StopJobs();
  SaveTemplates();
  ToolWindow::closeEvent(event);
}

void PhrasePairWindow::ShowTemplates() {
  names_->clear();
  for (const NamedTemplate& named : templates_.List()) names_->addItem(ui::Q(named.name));
  // Selected() is -1 when nothing is chosen. Because the combo is editable, its edit text is
  // cleared explicitly, so a stale name is not left showing.
  names_->setCurrentIndex(templates_.Selected());
  if (templates_.Selected() < 0) names_->setEditText(QString());
}

void PhrasePairWindow::Run() {
  const std::string words = BoxText(words_);
  const std::string template_text = BoxText(template_);
  // An empty path means the result goes to the result box. Otherwise the worker writes the file.
  const std::string path = to_file_->isChecked() ? ui::S(path_->text()) : std::string();
  const bool started = job().Start<QString>(
      [words, template_text, path](StopFlag& stop, ui::Progress&) {
        // stop is passed through so a stop request can end the fill early.
        std::string text = FillPhraseTemplates(words, template_text, stop);
        if (path.empty()) return ui::Q(text);
        // The text is converted to ANSI bytes and replaces the target file as a whole.
        if (!ReplaceFileAtomically(PathFromUtf8(path), ToAnsiBytes(text))) {
          // A leading \x01 character marks the outcome as an error message, so the callback can
          // tell it apart from generated text.
          return QStringLiteral("\x01无法写入文件：") + ui::Q(path);
        }
        // After a successful file write the outcome is empty, and the callback leaves the result
        // box alone.
        return QString();
      },
      [this, path](QString outcome) {
        setWindowTitle(QStringLiteral("完成！"));
        // The marker is dropped with mid(1) before the message is shown.
        if (outcome.startsWith(QChar(1))) {
          ui::Dialogs::Show(this, outcome.mid(1));
        } else if (path.empty()) {
          result_->setPlainText(ui::FromStoredLines(ui::S(outcome)));
        }
      });
  // The busy title is set only when Start reports that the job began, and the callback replaces it
  // when the job finishes.
  if (started) setWindowTitle(QStringLiteral("正在生成中.."));
}

// --- The text content replacer ---

TextReplacerWindow::TextReplacerWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "文本内容替换器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);
  auto* paste_source = ui::NamedButton("粘贴源文本", "粘贴");
  root->addLayout(Row({new QLabel(QStringLiteral("欲被替换的源文本：")), paste_source}));
  source_ = ui::NamedTextBox("编辑框源文本");
  root->addWidget(source_, 2);

  auto* grid = new QGridLayout;
  find_ = ui::NamedEdit("编辑框欲替换");
  replace_ = ui::NamedEdit("编辑框替换成");
  auto* paste_find = ui::NamedButton("粘贴欲替换", "粘贴");
  auto* paste_replace = ui::NamedButton("粘贴替换成", "粘贴");
  grid->addWidget(new QLabel(QStringLiteral("要替换的字符：")), 0, 0);
  grid->addWidget(find_, 0, 1);
  grid->addWidget(paste_find, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("替换成的字符：")), 1, 0);
  grid->addWidget(replace_, 1, 1);
  grid->addWidget(paste_replace, 1, 2);
  root->addLayout(grid);

  regex_ = ui::NamedCheck("选择框正则", "启用正则");
  ignore_case_ = ui::NamedCheck("选择框忽视", "忽视大小写");
  global_ = ui::NamedCheck("选择框全局", "全局匹配");
  // Global matching starts on, but ApplyRegexSwitch leaves it disabled until regex mode is turned
  // on.
  global_->setChecked(true);
  count_ = ui::NamedEdit("编辑框替换次数", "0", 60);
  root->addLayout(
      Row({regex_, ignore_case_, global_, new QLabel(QStringLiteral("替换次数：")), count_}));

  auto* replace_here = ui::NamedButton("替换", "<< 替换");
  auto* element = ui::NamedButton("当前元素", "当前元素");
  auto* template_button = ui::NamedButton("当前模板", "当前模板");
  auto* template_library = ui::NamedButton("当前模板库", "当前模板库");
  auto* element_library = ui::NamedButton("当前元素库", "当前元素库");
  auto* files = ui::NamedButton("外部文本文件", "外部文本文件..");
  root->addLayout(
      Row({replace_here, element, template_button, template_library, element_library, files}));
  auto* copy = ui::NamedButton("复制结果", "复制");
  root->addLayout(Row({new QLabel(QStringLiteral("替换后的结果文本：")), copy}));
  result_ = ui::NamedTextBox("编辑框结果文本");
  root->addWidget(result_, 2);

  connect(paste_source, &QPushButton::clicked, this, [this] { PasteInto(source_); });
  connect(paste_find, &QPushButton::clicked, this, [this] { text_tools_ui::PasteInto(find_); });
  connect(paste_replace, &QPushButton::clicked, this,
          [this] { text_tools_ui::PasteInto(replace_); });
  connect(copy, &QPushButton::clicked, this, [this] { CopyFrom(result_); });
  connect(regex_, &QCheckBox::toggled, this, &TextReplacerWindow::ApplyRegexSwitch);
  connect(replace_here, &QPushButton::clicked, this, [this] {
    if (!PatternUsable()) return;
    TextReplacer replacer(Options());
    SetBoxText(result_, replacer.Apply(BoxText(source_)));
  });
  connect(element, &QPushButton::clicked, this, [this] { ReplaceCurrent(true); });
  connect(template_button, &QPushButton::clicked, this, [this] { ReplaceCurrent(false); });
  connect(template_library, &QPushButton::clicked, this, [this] { ReplaceLibrary(false); });
  connect(element_library, &QPushButton::clicked, this, [this] { ReplaceLibrary(true); });
  connect(files, &QPushButton::clicked, this, &TextReplacerWindow::ReplaceFiles);
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    ShowStatus(QStringLiteral("正在替换.. %1/%2")
                   .arg(job().progress().Done())
                   .arg(job().progress().Total()));
  });
  // Applies the initial state. With regex off, the global checkbox is disabled and the replacement
  // count is enabled, so the count governs plain replacement and the global flag governs regex
  // replacement.
  ApplyRegexSwitch();
  SetDefaultButton(replace_here);
  resize(640, 600);
}

TextReplaceOptions TextReplacerWindow::Options() const {
  TextReplaceOptions options;
  options.find = ui::S(find_->text());
  options.replace = ui::S(replace_->text());
  options.regex = regex_->isChecked();
  options.ignore_case = ignore_case_->isChecked();
  options.global = global_->isChecked();
  // An unreadable count falls back to 0.
  options.count = text_tools_ui::NumberIn(count_, 0);
  return options;
}

void TextReplacerWindow::ApplyRegexSwitch() {
  global_->setEnabled(regex_->isChecked());
  count_->setEnabled(!regex_->isChecked());
}

// Builds a throwaway replacer only to check the pattern. On an error it shows a warning and
// returns false, so the caller stops.
bool TextReplacerWindow::PatternUsable() {
  const std::optional<std::string> error = TextReplacer(Options()).PatternError();
  if (!error) return true;
  ui::Dialogs::Show(this, ui::Q(*error), {}, QMessageBox::Warning);
  return false;
}

void TextReplacerWindow::ReplaceCurrent(bool element) {
  const ui::WorkbenchAccess& main = context().workbench;
  const LibraryKind kind = element ? LibraryKind::kElement : LibraryKind::kTemplate;
  // If the workbench did not provide both editor callbacks, the call returns without any message.
  if (!main.editor_text || !main.set_editor_text) return;
  if (!PatternUsable()) return;
  TextReplacer replacer(Options());
  // Only the editor text changes. As the message says, saving is left to the user.
  main.set_editor_text(kind, replacer.Apply(main.editor_text(kind)));
  result_->setPlainText(element ? QStringLiteral("已替换到当前元素！尚未保存，请手动保存！")
                                : QStringLiteral("已替换到当前模板！尚未保存，请手动保存！"));
}

void TextReplacerWindow::ReplaceLibrary(bool element) {
  LibraryStore* store = element ? context().elements : context().templates;
  if (store == nullptr || job().IsRunning()) return;
  const ui::WorkbenchAccess& main = context().workbench;
  const LibraryKind kind = element ? LibraryKind::kElement : LibraryKind::kTemplate;
  // The workbench's current library takes precedence when that callback exists. Otherwise the
  // store's own current library is used.
  const std::string library =
      main.current_library ? main.current_library(kind) : store->CurrentLibrary();
  if (library.empty()) {
    ui::Dialogs::Show(this, element ? QStringLiteral("请先在元素库中选择一个元素库！")
                                    : QStringLiteral("请先在模板库中选择一个模板库！"));
    return;
  }
  if (!PatternUsable()) return;
  const QString noun = element ? QStringLiteral("元素") : QStringLiteral("模板");
  if (ui::Dialogs::Ask(this, QStringLiteral("您确定要替换到全部的") + noun +
                                 QStringLiteral("吗？这将被实时修改到数据库！")) !=
      QMessageBox::Yes) {
    return;
  }
  // The records are read here, replaced on the worker, and written back here in one
  // transaction: the worker never touches the program's library store.
  auto contents = ReadLibraryContents(*store, library);
  if (!contents) {
    ui::Dialogs::Show(this, QStringLiteral("无法打开库：") + ui::Q(library));
    return;
  }
  // Shown while the worker runs. The completion callback always replaces it.
  result_->setPlainText(QStringLiteral("正在替换中.."));
  const TextReplaceOptions options = Options();
  job().Start<std::vector<RecordContent>>(
      [contents = std::move(*contents), options](StopFlag& stop, ui::Progress& progress) {
        TextReplacer replacer(options);
        return ReplacedContents(contents, replacer, stop, [&](std::size_t n, std::size_t total) {
          progress.SetCount(static_cast<std::int64_t>(n), static_cast<std::int64_t>(total));
        });
      },
      [this, store, library, element](std::vector<RecordContent> changed) {
        // When a stop was requested, the records the worker returned are discarded and nothing is
        // written.
        if (job().StopRequested()) {
          result_->setPlainText(QStringLiteral("已停止，数据库未作修改。"));
          return;
        }
        // A failed write leaves the library unchanged and shows the error in the result box.
        if (const Status written = WriteLibraryContents(*store, library, changed); !written) {
          result_->setPlainText(QStringLiteral("替换失败，数据库未作修改：") +
                                ui::Q(written.error().message));
          return;
        }
        result_->setPlainText(QStringLiteral("全部替换完成！"));
        const ui::WorkbenchAccess& workbench = context().workbench;
        // After a successful write the workbench tree for that library kind is reloaded if the
        // callback exists, so it shows the new contents.
        if (workbench.reload_tree) {
          workbench.reload_tree(element ? LibraryKind::kElement : LibraryKind::kTemplate);
        }
      });
}

void TextReplacerWindow::ReplaceFiles() {
  // A running job or a bad pattern stops the action before the file dialog opens.
  if (job().IsRunning() || !PatternUsable()) return;
  const QStringList chosen = ui::Dialogs::OpenFiles(
      this, QStringLiteral("选择多个将应用当前文本替换设置的文本文件（仅支持 Ansi 编码）："),
      QString(), kTextFiles);
  if (chosen.isEmpty()) return;
  const TextReplaceOptions options = Options();
  job().Start<FileRunReport>(
      [files = text_tools_ui::Paths(chosen), options](StopFlag& stop, ui::Progress& progress) {
        TextReplacer replacer(options);
        return ReplaceInFiles(files, replacer, stop, [&](std::size_t n, std::size_t total) {
          progress.SetCount(static_cast<std::int64_t>(n), static_cast<std::int64_t>(total));
        });
      },
      [this](FileRunReport report) {
        ShowStatus(QStringLiteral("批量替换完成"));
        // The completion callback sets the status and shows the per-file report.
        ui::Dialogs::Show(this, ui::Q(FileRunMessage("批量替换完成", report)));
      });
}

}  // namespace brenvo
