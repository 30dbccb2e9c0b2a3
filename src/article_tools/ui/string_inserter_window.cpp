/*
 * Builds the string inserter window and routes each target to one path. Test writes into the
 * result tab, and InsertIntoEditor edits the main window's current template or element through the
 * workbench callbacks. InsertIntoLibrary and StartFiles hand their work to the window's background
 * job. Every path reads fresh InserterSettings from the widgets and seeds Random from the clock.
 * StartFiles records the file list and the names-only flag once the job has started, and
 * ShowProgress reads both to name the file in progress.
 */
#include "article_tools/ui/string_inserter_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <chrono>

#include "article_tools/library_texts.h"
#include "core/file_filter.h"
#include "core/file_io.h"
#include "library/library_stores.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// Ticks since steady_clock's own epoch, not wall time; the value only needs to differ between
// calls so that runs draw differently.
std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Only kTemplate reads as 模板; every other kind reads as 元素.
QString Noun(LibraryKind kind) {
  return kind == LibraryKind::kTemplate ? QStringLiteral("模板") : QStringLiteral("元素");
}

}  // namespace

StringInserterWindow::StringInserterWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "随机字串插入器", owner) {
  setWindowTitle(QStringLiteral("随机字串插入器"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // The default strings are split by the default separator "|" set just below, giving three
  // strings.
  strings_ = ui::NamedListBox("编辑框字串", "111|222|333");
  strings_->setFixedHeight(54);
  separator_ = ui::NamedEdit("编辑框分隔符", "|", 50);
  auto* import = ui::NamedButton("按钮导入文件路径", "导入文件路径");
  auto* help = ui::NamedButton("按钮说明", "？");
  top->addWidget(new QLabel(QStringLiteral("欲插入的字串：")));
  top->addWidget(strings_, 1);
  top->addWidget(new QLabel(QStringLiteral("分隔符：")));
  top->addWidget(separator_);
  top->addWidget(import);
  top->addWidget(help);
  root->addLayout(top);

  auto* row = new QHBoxLayout;
  mode_ = ui::Named(new QComboBox, "组合框插选项");
  for (const char* item : {"随机位置插", "行前插", "行后插", "行前行后插", "隔 N 行插"}) {
    mode_->addItem(QString::fromUtf8(item));
  }
  count_label_ = new QLabel(QStringLiteral("插入次数："));
  count1_ = ui::NamedEdit("编辑框次数1", "2", 40);
  dash_ = new QLabel(QStringLiteral("-"));
  count2_ = ui::NamedEdit("编辑框次数2", "4", 40);
  auto* test = ui::NamedButton("按钮单篇插入测试", "单篇插入测试");
  row->addWidget(mode_);
  row->addWidget(count_label_);
  row->addWidget(count1_);
  row->addWidget(dash_);
  row->addWidget(count2_);
  row->addStretch(1);
  row->addWidget(test);
  root->addLayout(row);

  auto* targets = new QHBoxLayout;
  targets->addWidget(new QLabel(QStringLiteral("插入到 >>")));
  auto* current_template = ui::NamedButton("按钮当前模板", "当前模板");
  auto* current_element = ui::NamedButton("按钮当前元素", "当前元素");
  auto* template_library = ui::NamedButton("按钮当前模板库", "当前模板库");
  auto* element_library = ui::NamedButton("按钮当前元素库", "当前元素库");
  files_button_ = ui::NamedButton("按钮全部模板1", "外部文本文件(右击文件夹)..");
  // A right-click on this button emits customContextMenuRequested, which is routed to ChooseFolder
  // instead of showing a menu.
  files_button_->setContextMenuPolicy(Qt::CustomContextMenu);
  for (QPushButton* b :
       {current_template, current_element, template_library, element_library, files_button_}) {
    targets->addWidget(b);
  }
  targets->addStretch(1);
  root->addLayout(targets);

  tabs_ = ui::Named(new QTabWidget, "选择夹");
  sample_ =
      ui::NamedTextBox("编辑框原文", "这是一段示例文本。\r\nThis is a sample text.\r\n第三行。");
  result_ = ui::NamedTextBox("编辑框结果");
  tabs_->addTab(sample_, QStringLiteral("单篇原文"));
  tabs_->addTab(result_, QStringLiteral("插入后结果"));
  // A right-click on tab 0 pastes the clipboard into the sample, and one on tab 1 copies the
  // result out.
  tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  root->addWidget(tabs_, 1);

  connect(mode_, &QComboBox::currentIndexChanged, this, &StringInserterWindow::UpdateMode);
  connect(test, &QPushButton::clicked, this, &StringInserterWindow::Test);
  connect(current_template, &QPushButton::clicked, this,
          [this] { InsertIntoEditor(LibraryKind::kTemplate); });
  connect(current_element, &QPushButton::clicked, this,
          [this] { InsertIntoEditor(LibraryKind::kElement); });
  connect(template_library, &QPushButton::clicked, this,
          [this] { InsertIntoLibrary(LibraryKind::kTemplate); });
  connect(element_library, &QPushButton::clicked, this,
          [this] { InsertIntoLibrary(LibraryKind::kElement); });
  connect(files_button_, &QPushButton::clicked, this, &StringInserterWindow::ChooseFiles);
  connect(files_button_, &QPushButton::customContextMenuRequested, this,
          &StringInserterWindow::ChooseFolder);
  connect(import, &QPushButton::clicked, this, [this] {
    const QStringList paths = ui::Dialogs::OpenFiles(
        this, QStringLiteral("选择要作为随机字串进行插入的文件路径："), QString(),
        QStringLiteral("文本文件(*.txt) (*.txt *.text);;网页文件(*.htm) (*.htm *.html);;"
                       "全部文件(*.*) (*)"));
    // Each imported path goes on its own line, so the separator must be a line break for each path
    // to count as one string.
    for (const QString& path : paths) strings_->appendPlainText(path);
  });
  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Inform(
        this, QStringLiteral("多组字串以当前设定的分隔符‘") + separator_->text() +
                  QStringLiteral("’隔开，将随机调用某字串，在目标文本的随机位置插入。\r\n"
                                 "如果被调用的字串是一个有效的本地文件路径，则直接读入该文件路径的"
                                 "内容进行插入，可以使用‘导入文件路径’按钮导入文件路径，然后设置"
                                 "分隔符为一个回车（换行）"));
  });
  // tabAt gives -1 outside every tab, so a click there matches neither branch.
  connect(tabs_->tabBar(), &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    const int tab = tabs_->tabBar()->tabAt(at);
    if (tab == 0) {
      sample_->setPlainText(QApplication::clipboard()->text());
      tabs_->setCurrentIndex(0);
    } else if (tab == 1) {
      QApplication::clipboard()->setText(result_->toPlainText());
    }
  });
  // Each progress change names the current file, for file runs only (see ShowProgress).
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, &StringInserterWindow::ShowProgress);

  // Tag binds the button's stored folder, which ChooseFolder keeps in its "tag" property and
  // offers as the starting folder.
  binding()
      .Text("分隔符", separator_)
      .Text("字串", strings_)
      .Text("次数2", count2_)
      .Text("次数", count1_)
      .Tag("外部文件夹", files_button_);
  resize(640, 420);
  // Sets the count widgets for the initial item; AfterRestore repeats this once saved values are
  // back.
  UpdateMode();
}

StringInserterWindow::~StringInserterWindow() { StopJobs(); }

void StringInserterWindow::UpdateMode() {
  const int mode = mode_->currentIndex();
  // Mode 4 ("隔 N 行插") uses count1 as a line count, mode 0 uses count1 to count2 as a range, and
  // modes 1 to 3 use no count.
  count_label_->setText(mode == 4 ? QStringLiteral("行数量：") : QStringLiteral("插入次数："));
  const bool counted = mode == 0 || mode == 4;
  count_label_->setVisible(counted);
  count1_->setVisible(counted);
  dash_->setVisible(mode == 0);
  count2_->setVisible(mode == 0);
}

InserterSettings StringInserterWindow::Settings() const {
  InserterSettings s;
  s.strings = ui::ToStoredLines(strings_->toPlainText());
  // An empty box stands for a line break, which a one-line box cannot hold.
  s.separator = separator_->text().isEmpty() ? std::string("\r\n") : S(separator_->text());
  // currentIndex is -1 for an empty combo, so the index is clamped to 0 before the cast to the
  // first InsertMode.
  s.mode = static_cast<InsertMode>(std::max(0, mode_->currentIndex()));
  // toLongLong gives 0 for text that is not a number: " 3 " becomes 3 after trimming, and "abc"
  // becomes 0.
  s.count1 = count1_->text().trimmed().toLongLong();
  s.count2 = count2_->text().trimmed().toLongLong();
  return s;
}

void StringInserterWindow::Test() {
  const InserterSettings s = Settings();
  Random random(ClockSeed());
  StringPool pool(s.strings, s.separator);
  const std::string text = ui::ToStoredLines(sample_->toPlainText());
  // The sample goes to stored line form for insertion and is converted back for display.
  result_->setPlainText(ui::FromStoredLines(InsertString(text, pool.Draw(random), s, random)));
  tabs_->setCurrentIndex(1);
}

void StringInserterWindow::InsertIntoEditor(LibraryKind kind) {
  const ui::WorkbenchAccess& access = context().workbench;
  // Both workbench callbacks must be present; without them the call does nothing.
  if (!access.editor_text || !access.set_editor_text) return;
  const InserterSettings s = Settings();
  Random random(ClockSeed());
  StringPool pool(s.strings, s.separator);
  access.set_editor_text(kind,
                         InsertString(access.editor_text(kind), pool.Draw(random), s, random));
  result_->setPlainText(QStringLiteral("已随机插入到当前") + Noun(kind) +
                        QStringLiteral("，未保存！"));
}

void StringInserterWindow::InsertIntoLibrary(LibraryKind kind) {
  LibraryStore* store = kind == LibraryKind::kTemplate ? context().templates : context().elements;
  const ui::WorkbenchAccess& access = context().workbench;
  // Only one job runs at a time; a click during a run is ignored.
  if (store == nullptr || !access.current_library || job().IsRunning()) return;
  if (ui::Dialogs::Ask(this,
                       QStringLiteral("确定要将字串随机插入到当前库下的全部") + Noun(kind) +
                           QStringLiteral("中吗？这将实时修改到库！"),
                       {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  auto texts = ReadLibraryTexts(*store, kind, access.current_library(kind));
  // A failed read returns here before anything is changed.
  if (!texts) return;
  // Cleared so that ShowProgress, which indexes files_ by the progress count, names no file during
  // a library run.
  files_.clear();
  const InserterSettings s = Settings();
  // The seed is taken here and copied in, and the job builds its own Random and StringPool from
  // it.
  const std::uint64_t seed = ClockSeed();
  job().Start<std::optional<LibraryTexts>>(
      [texts = std::move(*texts), s, seed](StopFlag& stop,
                                           ui::Progress& progress) -> std::optional<LibraryTexts> {
        // A copy is needed because the lambda is not mutable, so its captured texts are const.
        LibraryTexts changed = texts;
        Random random(seed);
        StringPool pool(s.strings, s.separator);
        std::int64_t done = 0;
        for (auto& [bookmark, content] : changed.records) {
          if (stop.IsSet()) return std::nullopt;  // nothing written
          // Each record draws its own string: with "111|222|333", record 1 may get "222" and
          // record 2 may get "111".
          content = InsertString(content, pool.Draw(random), s, random);
          // The counter is incremented before it is reported, so progress runs from 1 to the
          // number of records.
          progress.SetCount(++done, static_cast<std::int64_t>(changed.records.size()));
        }
        return changed;
      },
      [this, kind, store](std::optional<LibraryTexts> changed) {
        if (!changed) return;
        // The library is written only here, all records at once, so a stopped job leaves it
        // unchanged.
        if (const Status written = WriteLibraryTexts(*store, *changed); !written) {
          ui::Dialogs::Inform(this, Q(written.error().message));
          return;
        }
        // reload_tree is optional; without it the main window's tree keeps its old view.
        if (context().workbench.reload_tree) context().workbench.reload_tree(kind);
        result_->setPlainText(QStringLiteral("已插入到全部") + Noun(kind) + QStringLiteral("库"));
        tabs_->setCurrentIndex(1);
      });
}

void StringInserterWindow::ChooseFiles() {
  const QStringList chosen = ui::Dialogs::OpenFiles(
      this, QStringLiteral("选择多个将应用当前随机插入设置的文本文件（仅支持 Ansi 编码）："),
      QString(),
      QStringLiteral("文本文件 (*.txt *.text *.ini *.inf);;网页文件 (*.htm *.html);;全部文件 (*)"));
  if (chosen.isEmpty()) return;
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.push_back(PathFromUtf8(S(file)));
  StartFiles(files, false);
}

void StringInserterWindow::ChooseFolder() {
  const QString folder = ui::Dialogs::ChooseFolder(
      this, QStringLiteral("请选择文件夹，其下文件将被全部被随机插入字串："),
      files_button_->property("tag").toString());
  if (folder.isEmpty()) return;
  files_button_->setProperty("tag", folder);
  // true: the folder is already known, so the status line shows only each file's name.
  StartFiles(ListMatchingFiles(PathFromUtf8(S(folder)), ""), true);
}

bool StringInserterWindow::StartFiles(const std::vector<std::filesystem::path>& files,
                                      bool names_only) {
  const InserterSettings s = Settings();
  const std::uint64_t seed = ClockSeed();
  // The list is captured by value, so the job keeps its own copy for the size it reports.
  const bool started = job().Start<FileRunReport>(
      [files, s, seed](StopFlag& stop, ui::Progress& progress) {
        return InsertIntoFiles(files, s, seed, stop, [&](std::size_t i) {
          progress.SetCount(static_cast<std::int64_t>(i), static_cast<std::int64_t>(files.size()));
        });
      },
      [this](FileRunReport report) {
        // Re-enabled only here, when the job completes; StartFiles disables the button.
        files_button_->setEnabled(true);
        ShowStatus(QStringLiteral("已插入完毕！"));
        ui::Dialogs::Inform(this, Q(FileRunMessage("已插入完毕！", report)));
      });
  // A refused start leaves files_ and names_only_ as the running job set them.
  if (!started) return false;
  files_ = files;
  names_only_ = names_only;
  files_button_->setEnabled(false);
  return true;
}

void StringInserterWindow::ShowProgress() {
  const std::int64_t number = job().progress().Done();
  // Done is 1-based here: a count of n names files_[n - 1], and 0 or a count past the list (as in
  // library runs, where files_ is empty) shows nothing.
  if (number <= 0 || number > static_cast<std::int64_t>(files_.size())) return;
  const auto& file = files_[static_cast<std::size_t>(number - 1)];
  ShowStatus(QStringLiteral("正在插入..") + Q(PathToUtf8(names_only_ ? file.filename() : file)));
}

}  // namespace brenvo
