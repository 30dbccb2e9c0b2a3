/*
 * Builds and drives the import and export window: a choice of element or template libraries, three
 * tabs (plain text files, the program's own library files, Access tables), the text-processing
 * options and the initial element settings, all bound to stored settings. Each button handler
 * reads the widgets on the GUI thread and copies what it needs into a work closure. Run hands that
 * closure to the window's background job, where it opens its own LibraryStore on the target
 * directory. A done callback then restores the button, makes the main stores read the changed
 * libraries again and reports the outcome. Only one job runs at a time, and pressing the running
 * button again asks it to stop.
 */
#include "exchange/ui/import_export_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/file_filter.h"
#include "composition/element.h"
#include "core/file_io.h"
#include "exchange/access_exchange.h"
#include "exchange/library_exchange.h"
#include "library/library_store.h"
#include "mdb/mdb_database.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

// The two-line captions, which are also their settings keys (with the CR LF inside).
constexpr std::string_view kImportManyKey = "多库独立导入。\r\n否则仅将单个库的记录导入到当前库";
// The CR LF inside each of these captions is part of the settings key that Bind stores the box
// under, so rewording a caption or changing its line break moves the stored value to a new key.
constexpr std::string_view kExportAllKey = "导出全部库。\r\n否则仅导出当前库";
constexpr std::string_view kExportExistingKey =
    "导出到已有Access库\r\n（否则将创建一个默认字段格式的新数据库）";

// Turns the CR LF of a stored caption into the single LF that a Qt label breaks on, so the caption
// shows on two lines.
QString Shown(std::string_view caption) { return Q(caption).replace(QStringLiteral("\r\n"), "\n"); }

// A check box whose caption has a line break: stored under the caption with CR LF.
QCheckBox* TwoLineCheck(std::string_view name, std::string_view caption) {
  // The widget gets the LF form of the caption. The stored value is bound separately in Bind under
  // the CR LF key.
  return ui::NamedCheck(name, S(Shown(caption)));
}

// Lays the widgets out left to right. With `stretch`, a trailing stretch keeps them packed at the
// left edge instead of spreading them across the row.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  if (stretch) row->addStretch(1);
  return row;
}

QLabel* Label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// Converts the dialog's UTF-8 file names to paths in the same order. An empty list, as from a
// cancelled dialog, gives an empty vector that callers treat as nothing to do.
std::vector<std::filesystem::path> Paths(const QStringList& files) {
  std::vector<std::filesystem::path> paths;
  for (const QString& file : files) paths.push_back(PathFromUtf8(S(file)));
  return paths;
}

// Only the template kind picks the template definition; every other kind gets the element store's.
const StoreDefinition& Definition(LibraryKind kind) {
  return kind == LibraryKind::kTemplate ? TemplateStoreDefinition() : ElementStoreDefinition();
}

// Progress of an exchange action into the job's progress, with the text the window shows.
ExchangeProgress Reporter(ui::Progress& progress, std::string head) {
  // The lambda holds `progress` by reference, so the job's Progress must outlive every call of the
  // returned callback. Each call shows the fixed head followed by the current item, for example
  // "正在导入..." plus a file name.
  return [&progress, head = std::move(head)](std::size_t done, std::size_t total,
                                             std::string_view item) {
    progress.SetCount(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    progress.SetText(head + std::string(item));
  };
}

}  // namespace

// Sets up the widgets, the signal connections and the bound settings. The order matters: the Build
// functions create the buttons and check boxes that the connections below and Bind refer to, so no
// connection can be moved above them.
ImportExportWindow::ImportExportWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "导入导出管理器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QVBoxLayout(this);

  // The pair of radio buttons decides Kind(), which every action uses to pick the element or the
  // template store.
  auto* target = new QHBoxLayout;
  element_target_ = ui::NamedRadio("单选框元素库", "元素库");
  template_target_ = ui::NamedRadio("单选框模板库", "模板库");
  element_target_->setChecked(true);
  target->addWidget(Label("导入导出对象："));
  target->addWidget(element_target_);
  target->addWidget(template_target_);
  target->addStretch(1);
  root->addLayout(target);

  // Import, Export and UpdateEnabling switch on the tab index, so the order of these tabs must
  // stay text, library file, Access (0, 1, 2).
  tabs_ = ui::Named(new QTabWidget, "选择夹导入导出");
  tabs_->addTab(BuildTextTab(), QStringLiteral("文本文件(txt;htm)"));
  tabs_->addTab(BuildLibraryFileTab(), QStringLiteral("本程序数据库(edb)"));
  tabs_->addTab(BuildAccessTab(), QStringLiteral("Access库(mdb)"));
  tabs_->setTabToolTip(0, QStringLiteral("任何纯文本文件，目前仅支持Ansi，文件后缀不限"));
  tabs_->setTabToolTip(1, QStringLiteral("本程序默认读写的数据库格式"));
  tabs_->setTabToolTip(2, QStringLiteral("微软的Access数据库格式，可对接其他程序"));
  root->addWidget(tabs_, 1);
  root->addWidget(BuildSettingsGroup());

  import_ = ui::NamedButton("按钮导入", "导入");
  import_folder_ = ui::NamedButton("按钮导入文件夹", "   导入(文件夹)");
  filter_ = ui::NamedEdit("编辑框导入过滤", "*.txt", 90);
  export_ = ui::NamedButton("按钮导出", "导出");
  close_ = ui::NamedButton("按钮导出1", "关闭");
  progress_ = ui::NamedLabel("标签进度", "");
  // Selectable so that a long result or error line can be copied out of the window.
  progress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  root->addWidget(progress_);
  root->addLayout(Row({import_, import_folder_, filter_, export_, close_}, false));

  // The folder button shares the import path and differs only in `from_folder`, which makes
  // ImportText ask for a folder instead of files.
  connect(import_, &QPushButton::clicked, this, [this] { Import(false); });
  connect(import_folder_, &QPushButton::clicked, this, [this] { Import(true); });
  connect(export_, &QPushButton::clicked, this, &ImportExportWindow::Export);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  // The two batch buttons exist only after BuildTextTab, which runs above.
  connect(process_current_, &QPushButton::clicked, this, [this] { BatchProcess(false); });
  connect(process_all_, &QPushButton::clicked, this, [this] { BatchProcess(true); });
  connect(tabs_, &QTabWidget::currentChanged, this, &ImportExportWindow::UpdateEnabling);
  // Clicking any of these re-runs UpdateEnabling. Only clicks count: values set in code emit no
  // clicked signal.
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{element_target_, template_target_, from_marker_,
                                               export_existing_, bracket_, wrap_, marker_}) {
    connect(button, &QAbstractButton::clicked, this, &ImportExportWindow::UpdateEnabling);
  }
  // With a known total the label reads like "3/10  text"; when the total is 0 only the text is
  // shown. The same text goes to the status line.
  connect(&job(), &ui::BackgroundJob::ProgressChanged, this, [this] {
    const ui::Progress& progress = job().progress();
    const QString text = Q(progress.Text());
    progress_->setText(
        progress.Total() > 0
            ? QStringLiteral("%1/%2  %3").arg(progress.Done()).arg(progress.Total()).arg(text)
            : text);
    ShowStatus(text);
  });
  // Bind needs every widget built. The UpdateEnabling call after it sets the first enabled state
  // from the defaults.
  Bind();
  UpdateEnabling();
  resize(720, 640);
}

// The job's done callbacks capture `this` and touch its widgets, so jobs are stopped before the
// window's members go away.
ImportExportWindow::~ImportExportWindow() { StopJobs(); }

// The text file tab. Its processing rows are read by ReadProcessing and feed the TextProcessor in
// text imports and in the template batch.
QWidget* ImportExportWindow::BuildTextTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  merge_ = ui::NamedRadio("单选框合并导入", "合并导入当前元素/模板");
  separate_ = ui::NamedRadio("单选框独立导入", "新建元素/模板");
  // Defaults: a new element or template per file, made from the file's content.
  separate_->setChecked(true);
  import_paths_ = ui::NamedRadio("单选框导入路径", "导入文件路径");
  import_contents_ = ui::NamedRadio("单选框导入内容", "导入文件内容");
  import_contents_->setChecked(true);
  // Each pair of radio buttons in a box of its own, so that the pairs choose independently.
  auto* mode = new QWidget;
  mode->setLayout(Row({merge_, separate_}));
  mode->layout()->setContentsMargins(0, 0, 0, 0);
  auto* what = new QWidget;
  what->setLayout(Row({import_paths_, import_contents_}));
  what->layout()->setContentsMargins(0, 0, 0, 0);
  utf8_ = ui::NamedCheck("选择框utf8", "编码：UTF-8");
  layout->addWidget(mode);
  layout->addWidget(what);
  layout->addWidget(utf8_);

  // The rows below are the processing steps. The batch buttons at the bottom apply the same steps
  // to templates already stored.
  layout->addWidget(Label("导入模板时同步处理："));
  strip_first_ = ui::NamedCheck("选择框去除首行HTML", "去除首行HTML");
  strip_all_ = ui::NamedCheck("选择框去除全文HTML", "去除全文HTML");
  name_on_top_ = ui::NamedCheck("选择框文件名插入到首行", "文件名插入到首行");
  layout->addLayout(Row({strip_first_, strip_all_, name_on_top_}));
  bracket_ = ui::NamedCheck("选择框自动套元素名", "根据当前元素库自动套【元素名】");
  bracket_first_ = ui::NamedRadio("单选框只套首行", "只套首行");
  bracket_rest_ = ui::NamedRadio("单选框余下各行", "只套余下各行");
  bracket_all_ = ui::NamedRadio("单选框全文", "套全文");
  bracket_all_->setChecked(true);
  auto* scope = new QWidget;
  scope->setLayout(Row({bracket_first_, bracket_rest_, bracket_all_}));
  scope->layout()->setContentsMargins(0, 0, 0, 0);
  // The scope radios only apply while bracketing is checked; UpdateEnabling greys them out
  // otherwise.
  layout->addLayout(Row({bracket_, scope}));
  wrap_ = ui::NamedCheck("选择框首行插入", "首行插入前后缀");
  prefix_ = ui::NamedEdit("编辑框前缀", "【前缀】", 110);
  suffix_ = ui::NamedEdit("编辑框后缀", "【后缀】", 110);
  layout->addLayout(Row({wrap_, prefix_, suffix_}));
  // The labels between the boxes make the row read as one sentence: from occurrence start to
  // occurrence end, insert the text after a marker.
  marker_ = ui::NamedCheck("选择框定位插入", "在第");
  start_ = ui::NamedEdit("编辑框起始", "2", 40);
  end_ = ui::NamedEdit("编辑框终止", "4", 40);
  insert_text_ = ui::NamedEdit("编辑框插入内容", "【图片】", 110);
  markers_ = ui::NamedEdit("编辑框定位符号", "<br>|</p>|<br />", 150);
  // The help text describes how TextProcessor::InsertAtMarker picks its position. All marker
  // occurrences are pooled in text order and one is drawn between the start-th and the end-th.
  auto* help = ui::NamedButton("按钮定位说明", "？");
  help->setFixedWidth(28);
  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Show(
        this,
        QStringLiteral("多个定位符号之间以|隔开。所有符号在文章中出现的位置合在一起按先后排序，"
                       "然后在第起始个到第终止个位置之间随机选一个位置，在该符号之后插入内容。"));
  });
  layout->addLayout(Row({marker_, start_, Label("个到第"), end_, Label("个符号之间插入"),
                         insert_text_, Label("符号："), markers_, help}));
  // Both buttons lead to BatchProcess: the current one takes the template library selected in the
  // tree, the other takes every template library.
  process_current_ = ui::NamedButton("按钮处理当前模板库", "立即处理当前模板库");
  process_all_ = ui::NamedButton("按钮处理全部模板库", "处理全部模板库");
  layout->addLayout(Row({process_current_, process_all_}));
  layout->addStretch(1);
  return tab;
}

QWidget* ImportExportWindow::BuildLibraryFileTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  // Both boxes change what the library file actions need. With either checked, no tree selection
  // is required.
  import_many_ = TwoLineCheck("选择框导入多库", kImportManyKey);
  export_all_ = TwoLineCheck("选择框导出全部", kExportAllKey);
  layout->addWidget(import_many_);
  layout->addWidget(export_all_);
  auto* note = Label(
      "EDB和EDT文件是本程序的标准数据存储格式，无需设置参数，可在新旧版本之间导入导出。"
      "导入或导出单个库时，需先在库树中选定一个库节点或其下的子节点。");
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch(1);
  return tab;
}

// The Access tab. The field boxes take references such as "#4" for the fourth field, and for
// import a concatenation such as "#1#3".
QWidget* ImportExportWindow::BuildAccessTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  table_ = ui::NamedEdit("编辑框数据表名", "contents", 140);
  title_field_ = ui::NamedEdit("编辑框标题字段", "#4", 140);
  content_field_ = ui::NamedEdit("编辑框内容字段", "#12", 140);
  export_existing_ = TwoLineCheck("选择框导出到已有", kExportExistingKey);
  from_marker_ = ui::NamedCheck("选择框指定处", "内容字段：从指定字符处开始导入↓↓");
  // When "内容字段：从指定字符处开始导入" is checked, this is the text from which the content field is read. It
  // is only stored here and is not put into AccessImportOptions below.
  marker_text_ = ui::NamedEdit("编辑框指定字符", "<p>", 140);
  auto* help = ui::NamedButton("按钮2", "字段引用说明？");
  connect(help, &QPushButton::clicked, this, [this] {
    ui::Dialogs::Show(
        this, QStringLiteral(
                  "MDB数据表的数据按字段存放，导入和导出都以“#1”指第一个字段，“#2”指第二个字段，"
                  "依此类推。\n导入时可组合引用，如“#1#3”表示第1和第3个字段的数据连在一起。\n"
                  "导出时若不勾选“导出到已有Access库”，则不必设置表名和字段。"));
  });
  auto* grid = new QGridLayout;
  grid->addWidget(Label("数据库表："), 0, 0);
  grid->addWidget(table_, 0, 1);
  grid->addWidget(Label("标题字段："), 1, 0);
  grid->addWidget(title_field_, 1, 1);
  grid->addWidget(Label("内容字段："), 2, 0);
  grid->addWidget(content_field_, 2, 1);
  grid->addWidget(help, 2, 2);
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);
  layout->addWidget(export_existing_);
  layout->addLayout(Row({from_marker_, marker_text_}));
  layout->addStretch(1);
  return tab;
}

// The initial settings given to elements created by text or Access imports. ReadInitialSettings
// reads them and InitialSettingsText turns them into the stored form.
QWidget* ImportExportWindow::BuildSettingsGroup() {
  QGroupBox* group = ui::NamedGroup(
      "分组框1",
      "txt或mdb导入到元素库（“内容分块”型元素）时的初始参数。其他导入类型和导出不必理会");
  // A multi-line box whose default separator is a line break. ImportText also reads it as the
  // separator for merged imports.
  block_separator_ = ui::NamedTextBox("编辑框元素分块符", "\n");
  block_separator_->setFixedSize(90, 44);
  different_blocks_ = ui::NamedCheck("选择框调用不同", "重复引用元素调用不同块");
  split_articles_ = ui::NamedCheck("选择框文章分块", "外部文章分块符：");
  article_separator_ = ui::NamedEdit("编辑框文章分块符", "将外部文章分成多块的符号", 170);
  call_mode_ = ui::Named(new QComboBox, "组合框块调用");
  call_mode_->addItems(
      {QStringLiteral("不重复随机"), QStringLiteral("自然随机"), QStringLiteral("顺序调用")});
  block_separators_ = ui::NamedCheck("选择框元素多分块符", "元素多分块符");
  article_separators_ = ui::NamedCheck("选择框文章多分块符", "文章多分块符");
  multi_block_ = ui::NamedCheck("选择框多块调用", "多块调用");
  min_blocks_ = ui::NamedEdit("编辑框块最小", "3", 36);
  max_blocks_ = ui::NamedEdit("编辑框块最大", "5", 36);
  joiner_ = ui::NamedEdit("编辑框块连接符", "|", 60);
  sleeps_ = ui::NamedCheck("选择框不重复调用", "调用完毕进入休眠");
  auto* layout = new QVBoxLayout(group);
  layout->addLayout(Row({Label("元素内容分块符："), block_separator_, different_blocks_,
                         split_articles_, article_separator_}));
  layout->addLayout(
      Row({Label("块调用方式："), call_mode_, block_separators_, article_separators_}));
  layout->addLayout(Row({multi_block_, min_blocks_, Label("-"), max_blocks_, Label("块的连接符："),
                         joiner_, sleeps_}));
  return group;
}

// Ties each widget to a settings key so that its value is saved and restored. Either stores a pair
// of radios as one choice. The two-line check boxes go through Value with explicit flag conversion
// because their keys are the CR LF captions, not the widget names.
void ImportExportWindow::Bind() {
  binding()
      .Either(template_target_, element_target_)
      .Either(merge_, separate_)
      .Either(import_paths_, import_contents_)
      .Check(utf8_)
      .Check(bracket_)
      .Radio(bracket_first_)
      .Radio(bracket_rest_)
      .Radio(bracket_all_)
      .Text("元素分块符", block_separator_)
      .Text("文章分块符", article_separator_)
      .Text("块最小", min_blocks_)
      .Text("块最大", max_blocks_)
      .Text("块连接符", joiner_)
      .Index("块调用方式", call_mode_)
      .Check(different_blocks_)
      .Check(split_articles_)
      .Check(block_separators_)
      .Check(article_separators_)
      .Check(multi_block_);
  // The same save and restore pair is registered for each of the two library file check boxes,
  // keyed by its two-line caption.
  for (auto [key, box] :
       {std::pair{kImportManyKey, import_many_}, std::pair{kExportAllKey, export_all_}}) {
    binding().Value(
        std::string(key), [box] { return std::string(FlagText(box->isChecked())); },
        [box](const std::string& value) { box->setChecked(SettingFlag(value)); });
  }
  binding().Check(from_marker_);
  // The Access export box is bound the same way under its own two-line key.
  binding().Value(
      std::string(kExportExistingKey),
      [this] { return std::string(FlagText(export_existing_->isChecked())); },
      [this](const std::string& value) { export_existing_->setChecked(SettingFlag(value)); });
  binding()
      .Text("指定字符", marker_text_)
      .Text("数据表名", table_)
      .Text("标题字段", title_field_)
      .Text("内容字段", content_field_)
      .Number(
          "导入导出格式", [this] { return std::int64_t{tabs_->currentIndex()}; },
          [this](std::int64_t index) {
            // A stored tab index outside the tabs present is ignored, and the current tab stays.
            if (index >= 0 && index < tabs_->count())
              tabs_->setCurrentIndex(static_cast<int>(index));
          })
      .Text("文件夹过滤", filter_)
      .Check(strip_first_)
      .Check(strip_all_)
      .Check(name_on_top_)
      .Check(wrap_)
      .Check(marker_)
      .Text("前缀", prefix_)
      .Text("后缀", suffix_)
      .Text("起始", start_)
      .Text("终止", end_)
      .Text("插入内容", insert_text_)
      .Text("定位符号", markers_);
}

// Values restored from settings emit no clicked signals, so the enabled states are worked out
// again here.
void ImportExportWindow::AfterRestore() { UpdateEnabling(); }

// While a job runs, only the button that started it stays enabled, since it now serves as the stop
// button. The folder import button is enabled only when idle and on the text tab. The option rows
// follow their own check boxes, whether or not a job runs.
void ImportExportWindow::UpdateEnabling() {
  const bool idle = running_button_ == nullptr;
  import_folder_->setEnabled(idle && tabs_->currentIndex() == 0);
  for (QRadioButton* scope : {bracket_first_, bracket_rest_, bracket_all_}) {
    scope->setEnabled(bracket_->isChecked());
  }
  prefix_->setEnabled(wrap_->isChecked());
  suffix_->setEnabled(wrap_->isChecked());
  for (QLineEdit* box : {start_, end_, insert_text_, markers_})
    box->setEnabled(marker_->isChecked());
  for (QPushButton* button : {import_, export_, process_current_, process_all_}) {
    button->setEnabled(idle || button == running_button_);
  }
}

// Any state other than the template radio being checked counts as element libraries.
LibraryKind ImportExportWindow::Kind() const {
  return template_target_->isChecked() ? LibraryKind::kTemplate : LibraryKind::kElement;
}

QString ImportExportWindow::Noun() const {
  return Kind() == LibraryKind::kTemplate ? QStringLiteral("模板") : QStringLiteral("元素");
}

// Either store can be null in the context, and every caller returns early in that case.
LibraryStore* ImportExportWindow::Store(LibraryKind kind) const {
  return kind == LibraryKind::kTemplate ? context().templates : context().elements;
}

// Saves the settings first, then checks whether the action may go ahead. It gives up silently when
// the store is missing or the unsaved-changes callback refuses, and with a message when a
// selection is needed and none exists. Without a pick, the target has an empty library name and
// bookmark 0.
std::optional<ImportExportWindow::Target> ImportExportWindow::PrepareAction(const QString& action,
                                                                            bool needs_selection) {
  Save();
  const LibraryKind kind = Kind();
  LibraryStore* store = Store(kind);
  if (store == nullptr) return std::nullopt;
  const auto& workbench = context().workbench;
  if (workbench.check_unsaved && !workbench.check_unsaved(kind)) return std::nullopt;
  std::optional<ui::TreePick> pick = workbench.selection ? workbench.selection(kind) : std::nullopt;
  if (!pick && needs_selection) {
    ui::Dialogs::Show(this, QStringLiteral("请先选定某一个") + Noun() +
                                QStringLiteral("库节点或库下的子节点，这样才能") + action +
                                QStringLiteral("当前") + Noun() + QStringLiteral("库！"));
    return std::nullopt;
  }
  Target target{kind, pick ? pick->library : std::string(), pick ? pick->bookmark : 0,
                store->Directory()};
  return target;
}

// Copies the widgets into options on the GUI thread, so the job never reads widgets. For the
// scope, the first-line radio wins over the rest-lines radio, and whole text is the fallback.
ProcessingOptions ImportExportWindow::ReadProcessing() const {
  ProcessingOptions options;
  options.strip_first_line_tags = strip_first_->isChecked();
  options.strip_all_tags = strip_all_->isChecked();
  options.name_on_first_line = name_on_top_->isChecked();
  options.bracket_names = bracket_->isChecked();
  options.bracket_scope = bracket_first_->isChecked()  ? BracketScope::kFirstLine
                          : bracket_rest_->isChecked() ? BracketScope::kRemainingLines
                                                       : BracketScope::kWholeText;
  options.wrap_first_line = wrap_->isChecked();
  options.prefix = S(prefix_->text());
  options.suffix = S(suffix_->text());
  options.insert_at_marker = marker_->isChecked();
  options.start = S(start_->text());
  options.end = S(end_->text());
  options.insert_text = S(insert_text_->text());
  options.markers = S(markers_->text());
  return options;
}

// Checks the processing options before an action. With bracketing on, an element library must be
// selected; the names come from the checked element libraries, or from the selected one when none
// is checked. A throwaway processor prepared with no names catches a marker row that splits into
// nothing. Returns nullopt after showing a message, or the element libraries, which are empty when
// bracketing is off.
std::optional<std::vector<std::string>> ImportExportWindow::PrepareProcessing() {
  const ProcessingOptions options = ReadProcessing();
  std::vector<std::string> libraries;
  if (options.bracket_names) {
    const auto& workbench = context().workbench;
    const std::optional<ui::TreePick> pick =
        workbench.selection ? workbench.selection(LibraryKind::kElement) : std::nullopt;
    if (!pick) {
      ui::Dialogs::Show(this, QStringLiteral("请先打勾或选定至少一个元素库！这样才能根据元素库来"
                                             "‘自动套’导入的文章中的元素名"));
      return std::nullopt;
    }
    // Checked libraries take precedence, and the selected library is only the fallback.
    if (workbench.checked_element_libraries) libraries = workbench.checked_element_libraries();
    if (libraries.empty()) libraries.push_back(pick->library);
  }
  TextProcessor check;
  if (Status prepared = check.Prepare(options, {}); !prepared) {
    ui::Dialogs::Show(this, Q(prepared.error().message));
    return std::nullopt;
  }
  return libraries;
}

InitialElementSettings ImportExportWindow::ReadInitialSettings() const {
  InitialElementSettings s;
  s.block_separator = ui::BoxText(block_separator_);
  s.different_blocks = different_blocks_->isChecked();
  s.split_articles = split_articles_->isChecked();
  s.article_separator = S(article_separator_->text());
  // currentIndex is -1 when no item is selected; the clamp stores 0 then.
  s.call_mode = std::max(0, call_mode_->currentIndex());
  s.block_separator_set = block_separators_->isChecked();
  s.article_separator_set = article_separators_->isChecked();
  s.multi_block = multi_block_->isChecked();
  s.min_blocks = S(min_blocks_->text());
  s.max_blocks = S(max_blocks_->text());
  s.joiner = S(joiner_->text());
  s.sleeps = sleeps_->isChecked();
  return s;
}

// Starts `work` on the window's job and returns false without doing anything when a job is already
// running. The caption is kept so that it can be restored, and the button reads "停止" until the job
// ends. The done callback clears the running state before calling `done`, so `done` sees an idle
// window. Any error in the outcome is shown after `done` has reported.
bool ImportExportWindow::Run(QPushButton* button, Work work, Done done) {
  if (job().IsRunning()) return false;
  running_button_ = button;
  running_caption_ = button->text();
  button->setText(QStringLiteral("停止"));
  progress_->clear();
  UpdateEnabling();
  return job().Start<ExchangeOutcome>(
      [work = std::move(work)](StopFlag& stop, ui::Progress& progress) {
        return work(stop, progress);
      },
      [this, done = std::move(done)](ExchangeOutcome outcome) {
        running_button_->setText(running_caption_);
        running_button_ = nullptr;
        UpdateEnabling();
        done(outcome);
        if (!outcome.error.empty()) ui::Dialogs::Show(this, Q(outcome.error));
      });
}

// Closing each changed library makes the main store read it again on next use. An empty list
// closes nothing and only reloads the tree.
void ImportExportWindow::LibrariesChanged(LibraryKind kind,
                                          const std::vector<std::string>& libraries) {
  LibraryStore* store = Store(kind);
  if (store == nullptr) return;
  // The main store keeps each open library's records in memory: it reads them again.
  for (const std::string& library : libraries) store->CloseLibrary(library);
  if (context().workbench.reload_tree) context().workbench.reload_tree(kind);
}

void ImportExportWindow::Notice(const QString& text) {
  progress_->setText(text);
  ShowStatus(text);
}

// Notes come before problems, one per line. An empty result means the callers show no second
// dialog.
QString ImportExportWindow::Details(const ExchangeOutcome& outcome) {
  QString text;
  for (const std::string& note : outcome.notes) text += Q(note) + QStringLiteral("\n");
  for (const std::string& problem : outcome.problems) text += Q(problem) + QStringLiteral("\n");
  return text;
}

// --- The buttons ---

void ImportExportWindow::Import(bool from_folder) {
  if (job().IsRunning()) {
    if (running_button_ == import_ || running_button_ == import_folder_) job().RequestStop();
    return;
  }
  switch (tabs_->currentIndex()) {
    case 0:
      ImportText(from_folder);
      break;
    case 1:
      ImportLibraryFiles();
      break;
    default:
      ImportAccessTable();
      break;
  }
}

void ImportExportWindow::Export() {
  if (job().IsRunning()) {
    if (running_button_ == export_) job().RequestStop();
    return;
  }
  switch (tabs_->currentIndex()) {
    case 0:
      ExportText();
      break;
    case 1:
      ExportLibraryFiles();
      break;
    default:
      ExportAccessTable();
      break;
  }
}

// Imports text files into the selected library: merged into the selected node, or one new record
// each. The processing check comes before the selection check so that a bad option is reported
// first. Everything the work needs is copied out of the widgets before Run.
void ImportExportWindow::ImportText(bool from_folder) {
  const std::optional<std::vector<std::string>> name_libraries = PrepareProcessing();
  if (!name_libraries) return;
  const std::optional<Target> target = PrepareAction(QStringLiteral("导入"), true);
  if (!target) return;
  const bool merge = merge_->isChecked();
  // Merging needs a node, not just a library; bookmark 0 means only a library, or nothing, was
  // picked.
  if (merge && target->bookmark == 0) {
    ui::Dialogs::Show(
        this, QStringLiteral("请先选定某一个") + Noun() + QStringLiteral("节点，然后再合并导入！"));
    return;
  }
  std::vector<std::filesystem::path> files;
  if (from_folder) {
    const QString folder =
        ui::Dialogs::ChooseFolder(this, QStringLiteral("选择要导入它下面全部文件的文件夹："));
    if (folder.isEmpty()) return;
    // An empty filter counts as "*.*", and "*.*" is passed on as an empty filter.
    const std::string filter = S(filter_->text()).empty() ? "*.*" : S(filter_->text());
    files = ListMatchingFiles(PathFromUtf8(S(folder)), filter == "*.*" ? "" : filter);
  } else {
    files = Paths(ui::Dialogs::OpenFiles(
        this, QStringLiteral("选择要导入的多个文本文件："), {},
        QStringLiteral("txt文件 (*.txt *.text);;htm文件 (*.htm *.html);;全部文件 (*)")));
  }
  if (files.empty()) return;
  TextImportOptions options;
  options.kind = target->kind;
  options.import_paths = import_paths_->isChecked();
  options.utf8 = utf8_->isChecked();
  options.element_settings = InitialSettingsText(ReadInitialSettings());
  const ProcessingOptions processing = ReadProcessing();
  const std::string separator = ui::BoxText(block_separator_);
  const std::filesystem::path element_directory =
      context().elements != nullptr ? context().elements->Directory() : std::filesystem::path();
  const std::vector<std::string> libraries = *name_libraries;
  Target t = *target;
  Run(
      from_folder ? import_folder_ : import_,
      [t, files, options, processing, separator, element_directory, libraries, merge](
          const StopFlag& stop, ui::Progress& progress) {
        LibraryStore store;
        store.SetDirectory(t.directory);
        const ExchangeProgress report = Reporter(progress, "正在导入文本文件...");
        // A merged import applies none of the processing steps. Only the separator and the text
        // options are used.
        if (merge) {
          return MergeTextFiles(store, t.library, t.bookmark, files, separator, options, stop,
                                report);
        }
        std::vector<std::string> names;
        // Element names are read from a read-only store of the element directory inside the job.
        // The main stores are not touched from the worker.
        if (!libraries.empty()) {
          LibraryStore elements(StoreAccess::kReadOnly);
          elements.SetDirectory(element_directory);
          names = CollectElementNames(elements, libraries);
        }
        // The Prepare result can be ignored because PrepareProcessing already ran Prepare with
        // these options, and its only failure, an empty marker list, does not depend on the names.
        TextProcessor processor;
        (void)processor.Prepare(processing, std::move(names));
        Random random;
        random.SeedFromClock();
        // Imported paths are stored as they are: without a processor, no step applies to them.
        return ImportTextFiles(store, t.library, files, options,
                               options.import_paths ? nullptr : &processor, random, stop, report);
      },
      [this, t](const ExchangeOutcome& outcome) {
        // The target library is reloaded even after a stop or an error, since some files may
        // already be in it.
        LibrariesChanged(t.kind, {t.library});
        Notice(QStringLiteral("%1 个导入完成！").arg(outcome.count));
        if (const QString details = Details(outcome); !details.isEmpty()) {
          ui::Dialogs::Show(
              this,
              QStringLiteral("%1 个导入完成！下面的文件未导入：\n\n").arg(outcome.count) + details);
        }
      });
}

// Exports the selected library's records to text files in a chosen folder. The processing check
// runs here too, so an empty marker row or bracketing without an element selection also stops an
// export, although the export applies no processing.
void ImportExportWindow::ExportText() {
  if (!PrepareProcessing()) return;
  const std::optional<Target> target = PrepareAction(QStringLiteral("导出"), true);
  if (!target) return;
  const QString folder = ui::Dialogs::ChooseFolder(this, QStringLiteral("请选择一个文件夹"));
  if (folder.isEmpty()) return;
  const Target t = *target;
  const std::filesystem::path out = PathFromUtf8(S(folder));
  Run(
      export_,
      [t, out](const StopFlag& stop, ui::Progress& progress) {
        // Read-only, since the export only reads the library.
        LibraryStore store(StoreAccess::kReadOnly);
        store.SetDirectory(t.directory);
        return ExportTextFiles(store, t.library, t.kind, out, stop,
                               Reporter(progress, "正在导出到文本文件..."));
      },
      [this](const ExchangeOutcome& outcome) {
        Notice(QStringLiteral("%1 个导出完成！").arg(outcome.count));
        if (const QString details = Details(outcome); !details.isEmpty()) {
          ui::Dialogs::Show(
              this,
              QStringLiteral("%1 个导出完成！另有以下情况：\n\n").arg(outcome.count) + details);
        }
      });
}

// Runs the processing steps over stored templates, in the selected template library or in all of
// them. Only bracketing, wrapping and marker insertion count as batch steps; tag stripping and the
// name on top alone are refused.
void ImportExportWindow::BatchProcess(bool all) {
  if (job().IsRunning()) {
    if (running_button_ == (all ? process_all_ : process_current_)) job().RequestStop();
    return;
  }
  const ProcessingOptions processing = ReadProcessing();
  if (!processing.AnyBatchStep()) {
    ui::Dialogs::Show(this, QStringLiteral("请至少打勾一个同步处理的选项！"));
    return;
  }
  const std::optional<std::vector<std::string>> name_libraries = PrepareProcessing();
  if (!name_libraries || context().templates == nullptr) return;
  const auto& workbench = context().workbench;
  // The unsaved-changes check here is for template libraries, whatever the target radio says.
  if (workbench.check_unsaved && !workbench.check_unsaved(LibraryKind::kTemplate)) return;
  std::vector<std::string> libraries;
  if (all) {
    libraries = context().templates->ListLibraries();
  } else {
    const std::optional<ui::TreePick> pick =
        workbench.selection ? workbench.selection(LibraryKind::kTemplate) : std::nullopt;
    if (!pick) {
      ui::Dialogs::Show(
          this, QStringLiteral("请先选定某一个模板库节点或库下的子节点，这样才能处理当前模板库！"));
      return;
    }
    libraries.push_back(pick->library);
  }
  // Only an explicit Ok goes ahead. Cancel or closing the question aborts.
  if (ui::Dialogs::Ask(this,
                       QStringLiteral("确定要对") +
                           (all ? QStringLiteral("全部") : QStringLiteral("当前选定的")) +
                           QStringLiteral("模板库下的模板执行批量套元素名等同步处理动作吗？"),
                       {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  ShowStatus(QStringLiteral("开始自动套..."));
  const std::filesystem::path directory = context().templates->Directory();
  const std::filesystem::path element_directory =
      context().elements != nullptr ? context().elements->Directory() : std::filesystem::path();
  const std::vector<std::string> name_sources = *name_libraries;
  const std::size_t library_count = libraries.size();
  Run(
      all ? process_all_ : process_current_,
      [directory, element_directory, libraries, name_sources, processing](const StopFlag& stop,
                                                                          ui::Progress& progress) {
        std::vector<std::string> names;
        if (!name_sources.empty()) {
          LibraryStore elements(StoreAccess::kReadOnly);
          elements.SetDirectory(element_directory);
          names = CollectElementNames(elements, name_sources);
        }
        TextProcessor processor;
        (void)processor.Prepare(processing, std::move(names));
        Random random;
        random.SeedFromClock();
        LibraryStore store;
        store.SetDirectory(directory);
        ExchangeOutcome total;
        // Libraries are processed in turn with one processor and one Random. Counts add up, and a
        // stop in any library marks the total stopped. The first library to report an error ends
        // the loop, and its name is put in front of the message that Run shows.
        for (const std::string& library : libraries) {
          if (stop.IsSet()) break;
          progress.SetText("正在自动套模板库 >> " + library);
          ExchangeOutcome one = ProcessLibraryTemplates(store, library, processor, random, stop);
          total.count += one.count;
          total.stopped = total.stopped || one.stopped;
          if (!one.error.empty()) {
            total.error = library + "：" + one.error;
            break;
          }
        }
        return total;
      },
      [this, all, libraries, library_count](const ExchangeOutcome&) {
        LibrariesChanged(LibraryKind::kTemplate, libraries);
        ShowStatus(all ? QStringLiteral("自动套模板库完成 >> %1 个").arg(library_count)
                       : QStringLiteral("自动套模板库完成"));
        progress_->setText(all ? QStringLiteral("自动套模板库完成 >> %1 个").arg(library_count)
                               : QStringLiteral("自动套模板库完成"));
      });
}

// Imports library files: with "多库", each chosen file becomes a new library and no selection is
// needed. Otherwise the records of one file are copied into the selected library.
void ImportExportWindow::ImportLibraryFiles() {
  const bool many = import_many_->isChecked();
  const std::optional<Target> target = PrepareAction(QStringLiteral("导入"), !many);
  if (!target) return;
  const Target t = *target;
  if (many) {
    const std::vector<std::filesystem::path> files =
        Paths(ui::Dialogs::OpenFiles(this, QStringLiteral("选择多个数据库一并导入："), {},
                                     QStringLiteral("多个数据库 (*.edb *.EDB);;全部文件 (*)")));
    if (files.empty()) return;
    // The outcome only carries a count, so the failure list reaches the done callback through this
    // shared result.
    auto result = std::make_shared<LibraryFilesImport>();
    Run(
        import_,
        [t, files, result](const StopFlag& stop, ui::Progress& progress) {
          LibraryStore store;
          store.SetDirectory(t.directory);
          *result = ImportLibraryFilesAsNew(files, store, Definition(t.kind), stop,
                                            Reporter(progress, "正在导入数据库..."));
          ExchangeOutcome outcome;
          outcome.count = result->records;
          return outcome;
        },
        [this, t, result](const ExchangeOutcome&) {
          // The new libraries were made by the action's own store.
          if (Store(t.kind) != nullptr) Store(t.kind)->RefreshListing();
          // No library is closed: the new ones were unknown to the main store, so only the tree is
          // reloaded.
          LibrariesChanged(t.kind, {});
          QString text = QStringLiteral("批量导入完成！");
          if (!result->failed.empty()) {
            text = QStringLiteral("批量导入完成！但下面的数据库导入失败：\r\n\r\n");
            for (const std::string& problem : result->problems) text += Q(problem) + "\r\n";
          }
          ui::Dialogs::Show(this, text);
        });
    return;
  }
  // Copying records into one library needs the selection that PrepareAction required.
  const QString file = ui::Dialogs::OpenFile(
      this, QStringLiteral("导入外部数据库中的记录到当前") + Noun() + QStringLiteral("库："), {},
      QStringLiteral("数据库 (*.edb *.EDB);;全部文件 (*)"));
  if (file.isEmpty()) return;
  const std::filesystem::path path = PathFromUtf8(S(file));
  Run(
      import_,
      [t, path](const StopFlag& stop, ui::Progress& progress) {
        LibraryStore store;
        store.SetDirectory(t.directory);
        return CopyLibraryRecords(path, store, t.library, t.kind, stop,
                                  Reporter(progress, "正在导入..."));
      },
      [this, t](const ExchangeOutcome& outcome) {
        LibrariesChanged(t.kind, {t.library});
        // A failure with nothing imported shows only Run's error dialog; a partial import also
        // shows its count.
        if (outcome.error.empty() || outcome.count > 0) {
          Notice(QStringLiteral("完成导入 %1 条！").arg(outcome.count));
        }
      });
}

// Exports library files to a folder: every library of the chosen kind with "导出全部库", otherwise only
// the selected one. PrepareAction has already made sure that the store exists, so the list below
// cannot dereference a null store.
void ImportExportWindow::ExportLibraryFiles() {
  const bool all = export_all_->isChecked();
  const std::optional<Target> target = PrepareAction(QStringLiteral("导出"), !all);
  if (!target) return;
  const QString folder = ui::Dialogs::ChooseFolder(
      this, QStringLiteral("选择要将") + Noun() + QStringLiteral("库导出到的目录："));
  if (folder.isEmpty()) return;
  const Target t = *target;
  const std::vector<std::string> libraries =
      all ? Store(t.kind)->ListLibraries() : std::vector<std::string>{t.library};
  const std::filesystem::path out = PathFromUtf8(S(folder));
  // The exporter returns the names that failed, and this shared vector carries them to the done
  // callback. The job's progress is not used.
  auto failed = std::make_shared<std::vector<std::string>>();
  Run(
      export_,
      [t, libraries, out, failed](const StopFlag& stop, ui::Progress&) {
        *failed = brenvo::ExportLibraryFiles(t.directory, libraries, out, stop);
        return ExchangeOutcome();
      },
      [this, all, t, failed](const ExchangeOutcome&) {
        if (all) {
          QString text = QStringLiteral("导出数据库成功！");
          if (!failed->empty()) {
            text = QStringLiteral("导出数据库出现部分失败：\r\n\r\n");
            for (const std::string& name : *failed) text += Q(name) + "\r\n";
          }
          ui::Dialogs::Show(this, text);
        } else {
          ui::Dialogs::Show(this, (failed->empty() ? QStringLiteral("导出成功：")
                                                   : QStringLiteral("导出失败：")) +
                                      Q(t.library));
        }
      });
}

// Imports Access records into the selected library, with the table and field references read from
// the tab and the initial element settings for new elements.
void ImportExportWindow::ImportAccessTable() {
  const std::optional<Target> target = PrepareAction(QStringLiteral("导入"), true);
  if (!target) return;
  const QString file = ui::Dialogs::OpenFile(
      this, QStringLiteral("导入Access数据库中的记录到当前") + Noun() + QStringLiteral("库："), {},
      QStringLiteral("数据库 (*.mdb *.MDB);;全部文件 (*)"));
  if (file.isEmpty()) return;
  AccessImportOptions options;
  options.table = S(table_->text());
  options.title_reference = S(title_field_->text());
  options.content_reference = S(content_field_->text());
  options.kind = target->kind;
  options.element_settings = InitialSettingsText(ReadInitialSettings());
  const Target t = *target;
  const std::filesystem::path path = PathFromUtf8(S(file));
  Run(
      import_,
      [t, path, options](const StopFlag& stop, ui::Progress& progress) {
        LibraryStore store;
        store.SetDirectory(t.directory);
        return ImportAccess(path, store, t.library, options, stop,
                            Reporter(progress, "正在导入Access记录..."));
      },
      [this, t](const ExchangeOutcome& outcome) {
        // As with the other imports, the library is reloaded whatever the outcome, and the count
        // is shown unless the import failed without records.
        LibrariesChanged(t.kind, {t.library});
        if (outcome.error.empty() || outcome.count > 0) {
          Notice(QStringLiteral("完成导入 %1 条！").arg(outcome.count));
        }
      });
}

// Exports the selected library to an Access file. With an existing database the file must already
// exist and is opened; otherwise a new file name is asked for. The table check runs on the GUI
// thread so that the question can be asked before the job starts.
void ImportExportWindow::ExportAccessTable() {
  const std::optional<Target> target = PrepareAction(QStringLiteral("导出"), true);
  if (!target) return;
  const bool existing = export_existing_->isChecked();
  const QString title =
      QStringLiteral("导出当前") + Noun() + QStringLiteral("库记录到Access数据库：");
  const QString filter = QStringLiteral("数据库 (*.mdb *.MDB);;全部文件 (*)");
  const QString file = existing ? ui::Dialogs::OpenFile(this, title, {}, filter)
                                : ui::Dialogs::SaveFile(this, title, {}, filter);
  if (file.isEmpty()) return;
  AccessExportOptions options;
  options.into_existing = existing;
  options.table = S(table_->text());
  options.title_reference = S(title_field_->text());
  options.content_reference = S(content_field_->text());
  const Target t = *target;
  const std::filesystem::path path = PathFromUtf8(S(file));
  // A database without the table named: offer the built-in table there instead.
  std::string why;
  // Only a missing table asks the question, and answering yes switches the export to the built-in
  // table. Any other check result goes ahead with the named table.
  if (existing && CheckAccessTable(path, options.table, &why) == AccessTableCheck::kMissing) {
    if (ui::Dialogs::Ask(this, QStringLiteral("数据库中没有表“%1”。\n要导出到其中的内置表“%2”吗？"
                                              "（没有则按内置格式建立：标题、内容等字段）")
                                   .arg(table_->text(), Q(std::string(kBuiltInTableName)))) !=
        QMessageBox::Yes) {
      return;
    }
    options.into_built_in = true;
  }
  Run(
      export_,
      [t, path, options](const StopFlag& stop, ui::Progress& progress) {
        LibraryStore store(StoreAccess::kReadOnly);
        store.SetDirectory(t.directory);
        return ExportAccess(store, t.library, path, options, stop,
                            Reporter(progress, "正在导出到Access数据库..."));
      },
      [this](const ExchangeOutcome& outcome) {
        // As with the imports, a failure with nothing exported is left to the error dialog that
        // Run shows.
        if (outcome.error.empty() || outcome.count > 0) {
          Notice(QStringLiteral("完成导出 %1 条！").arg(outcome.count));
        }
      });
}

}  // namespace brenvo
