#include "regex_assistant/ui/regex_assistant_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <mutex>

#include "core/file_io.h"
#include "regex_assistant/column_template.h"
#include "regex_assistant/reference_lists.h"
#include "regex_assistant/tutorials.h"
#include "regex_assistant/ui/action_label.h"
#include "regex_assistant/ui/extraction_model.h"
#include "regex_assistant/ui/input_dialog.h"
#include "settings/settings_store.h"
#include "ui/control_settings.h"
#include "ui/dialogs.h"
#include "ui/window_position.h"

namespace brenvo::ui {
namespace {

constexpr int kDefaultWidth = 1019;
constexpr int kDefaultHeight = 689;
// The left edge a window has before it was ever placed: far beyond any screen, and a
// number the settings store reads back as it is.
constexpr std::int64_t kNeverPlaced = std::numeric_limits<std::int32_t>::min();
constexpr int kHeaderHeight = 88;
// Highlighting every match of a huge result would slow down every repaint of the text.
constexpr std::size_t kMaxHighlights = 20000;
constexpr int kBatchCaptionIntervalMs = 100;

const QUrl kMakerHomePage(QStringLiteral("https://www.brenvo.com/"));
const QUrl kProductPage(QStringLiteral("https://www.brenvo.com/rexolo/"));

const QString kIdleBatchCaption = QStringLiteral("批处理..");
const QString kRunningBatchCaption = QStringLiteral("立即停止..");
const QString kStoppingBatchCaption = QStringLiteral("停止中..");
const QString kBatchFileFilter = QStringLiteral(
    "文本文件 (*.txt *.ini);;静态网页文件 (*.htm *.html);;动态网页文件 (*.asp *.php *.jsp);;全部文件 (*)");
const QString kTemplatePrompt = QStringLiteral(
    "请输入要复制的列，## 序号列，#0 提取文本列，子文本列按顺序引用 #1 #2 #3 ...\n"
    "可以多列组合引用（批处理时使用这里的设置输出）：");

// Text copied to the clipboard ends its lines the way the platform does.
#ifdef _WIN32
constexpr std::string_view kClipboardLineEnd = "\r\n";
#else
constexpr std::string_view kClipboardLineEnd = "\n";
#endif

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) { return text.toStdString(); }

QPlainTextEdit* NewEdit(const QString& name, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(name);
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return edit;
}

QLabel* HeaderLabel(const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QStringLiteral("标题_") + caption);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

struct RegexAssistantWindow::BatchProgressState {
  std::mutex mutex;
  std::size_t number = 0;
  std::size_t total = 0;
  std::filesystem::path file;
  bool changed = false;
};

RegexAssistantWindow::RegexAssistantWindow(SettingsStore* store, std::filesystem::path home,
                                           QWidget* parent)
    : QMainWindow(parent), store_(store), home_(std::move(home)) {
  setObjectName(QStringLiteral("Rexolo"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildHeader());
  auto* rule = new QFrame(central);
  rule->setObjectName(QStringLiteral("标签12"));
  rule->setFixedHeight(2);
  rule->setStyleSheet(QStringLiteral("background: #9aa7b8;"));
  layout->addWidget(rule);
  layout->addSpacing(10);

  tabs_ = new QTabWidget(central);
  tabs_->setObjectName(QStringLiteral("选择夹"));
  tabs_->addTab(BuildExtractionTab(), QStringLiteral("=== 正则提取 ==="));
  tabs_->addTab(BuildReplacementTab(), QStringLiteral("=== 正则替换 ==="));
  tabs_->addTab(BuildSyntaxTab(), QStringLiteral("=== 正则语法 ==="));
  tabs_->setCornerWidget(BuildOptions(), Qt::TopRightCorner);
  auto* tab_area = new QHBoxLayout;
  tab_area->setContentsMargins(6, 0, 6, 4);
  tab_area->addWidget(tabs_);
  layout->addLayout(tab_area, 1);
  setCentralWidget(central);
  statusBar()->setObjectName(QStringLiteral("状态栏"));

  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { options_->setVisible(index != 2); });

  batch_timer_ = new QTimer(this);
  batch_timer_->setInterval(kBatchCaptionIntervalMs);
  connect(batch_timer_, &QTimer::timeout, this, [this] {
    if (!batch_progress_) return;
    std::lock_guard<std::mutex> lock(batch_progress_->mutex);
    if (!batch_progress_->changed) return;
    batch_progress_->changed = false;
    setWindowTitle(Q(BatchProgressCaption(batch_progress_->number, batch_progress_->total,
                                          batch_progress_->file)));
  });

  // Creation steps: settings, the syntax list, the classic expressions, then ready.
  resize(kDefaultWidth, kDefaultHeight);
  RestoreSettings();
  for (const ReferenceEntry& entry : SyntaxReference()) {
    new QTreeWidgetItem(syntax_, {Q(entry.name), Q(entry.text)});
  }
  syntax_->resizeColumnToContents(0);
  for (const ReferenceEntry& entry : ClassicExpressions()) {
    classic_->addItem(Q(entry.name), Q(entry.text));
    if (entry.is_header) {
      classic_->setItemData(classic_->count() - 1, QColor(0x80, 0x80, 0x80), Qt::ForegroundRole);
    }
  }
  classic_->setCurrentIndex(-1);
  ready_ = true;
  setWindowTitle(kCaption);
  if (auto_preview_->isChecked()) {
    StartExtractionPreview();
    StartReplacementPreview();
  }
}

RegexAssistantWindow::~RegexAssistantWindow() {
  if (extract_stop_) extract_stop_->Set();
  if (replace_stop_) replace_stop_->Set();
  batch_stop_.Set();
  for (Worker& worker : workers_) worker.thread.join();
  if (batch_thread_.joinable()) batch_thread_.join();
}

QWidget* RegexAssistantWindow::BuildHeader() {
  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("图片框底座"));
  header->setFixedHeight(kHeaderHeight);
  header->setStyleSheet(QStringLiteral("#图片框底座 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                       "stop:0 #ffffff, stop:1 #e8eef6); }"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 6, 14, 6);
  row->setSpacing(18);

  auto link_pair = [&](const QString& picture_name, const QString& text_name, const QString& caption,
                       QStyle::StandardPixmap icon) {
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    auto* picture = new QToolButton(header);
    picture->setObjectName(picture_name);
    picture->setIcon(style()->standardIcon(icon));
    picture->setIconSize(QSize(34, 34));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* text = new ActionLabel(caption, text_name, header);
    text->setAlignment(Qt::AlignCenter);
    box->addWidget(picture, 0, Qt::AlignHCenter);
    box->addWidget(text, 0, Qt::AlignHCenter);
    row->addLayout(box);
    return std::pair{picture, text};
  };
  auto [save_picture, save_text] = link_pair(QStringLiteral("图片保存配置"), QStringLiteral("文字保存配置"),
                                             QStringLiteral("保存配置"), QStyle::SP_DialogSaveButton);
  save_picture->setToolTip(QStringLiteral("左键保存配置；右键清空全部配置并重新启动"));
  auto [home_picture, home_text] = link_pair(QStringLiteral("图片软件主页"), QStringLiteral("文字软件主页"),
                                             QStringLiteral("软件主页"), QStyle::SP_DirHomeIcon);

  auto save = [this] {
    SaveSettings();
    Dialogs::Inform(this, QStringLiteral("保存完毕！"));
  };
  connect(save_picture, &QToolButton::clicked, this, save);
  connect(save_picture, &QToolButton::customContextMenuRequested, this,
          [this](const QPoint&) { ResetSettingsAndRestart(); });
  connect(save_text, &ActionLabel::Clicked, this, [this, save](Qt::MouseButton button, Qt::KeyboardModifiers) {
    if (button == Qt::LeftButton) save();
    if (button == Qt::RightButton) ResetSettingsAndRestart();
  });
  connect(home_picture, &QToolButton::clicked, this, [] { QDesktopServices::openUrl(kProductPage); });
  connect(home_text, &ActionLabel::Clicked, this, [](Qt::MouseButton button, Qt::KeyboardModifiers) {
    if (button == Qt::LeftButton) QDesktopServices::openUrl(kProductPage);
  });

  auto* logo = new QToolButton(header);
  logo->setObjectName(QStringLiteral("图片Brenvo软件"));
  logo->setText(QStringLiteral("Brenvo"));
  logo->setAutoRaise(true);
  logo->setCursor(Qt::PointingHandCursor);
  logo->setStyleSheet(QStringLiteral(
      "QToolButton { font: bold 22px; color: #b03a2e; padding: 4px 10px; border: none; }"));
  connect(logo, &QToolButton::clicked, this, [] { QDesktopServices::openUrl(kMakerHomePage); });
  row->addWidget(logo);
  row->addStretch(1);

  auto* batch = new QGridLayout;
  batch->setHorizontalSpacing(6);
  batch->setVerticalSpacing(6);
  batch->addWidget(new QLabel(QStringLiteral("批处理文件编码："), header), 0, 0);
  encoding_ = new QComboBox(header);
  encoding_->setObjectName(QStringLiteral("组合框编码"));
  encoding_->addItems({QStringLiteral("自动识别"), QStringLiteral("GBK"), QStringLiteral("UTF-8"),
                       QStringLiteral("Unicode")});
  encoding_->setMinimumWidth(120);
  batch->addWidget(encoding_, 0, 1);
  batch->addWidget(new QLabel(QStringLiteral("批处理文件过滤："), header), 1, 0);
  filter_ = new QLineEdit(QStringLiteral("*.txt"), header);
  filter_->setObjectName(QStringLiteral("编辑框过滤"));
  filter_->setMinimumWidth(120);
  batch->addWidget(filter_, 1, 1);
  row->addLayout(batch);
  row->addSpacing(10);

  auto* tutorials = new QVBoxLayout;
  tutorials->setSpacing(8);
  auto* beginner = new ActionLabel(QStringLiteral("入门：正则表达式30分钟入门教程"),
                                   QStringLiteral("入门：正则表达式30分钟入门教程"), header);
  auto* advanced = new ActionLabel(QStringLiteral("进阶：揭开正则表达式的神秘面纱"),
                                   QStringLiteral("进阶：揭开正则表达式的神秘面纱"), header);
  tutorials->addStretch(1);
  tutorials->addWidget(beginner);
  tutorials->addWidget(advanced);
  tutorials->addStretch(1);
  row->addLayout(tutorials);
  connect(beginner, &ActionLabel::Clicked, this, [this](Qt::MouseButton, Qt::KeyboardModifiers) { OpenTutorial(true); });
  connect(advanced, &ActionLabel::Clicked, this, [this](Qt::MouseButton, Qt::KeyboardModifiers) { OpenTutorial(false); });
  return header;
}

QWidget* RegexAssistantWindow::BuildOptions() {
  options_ = new QWidget(this);
  options_->setObjectName(QStringLiteral("框4"));
  auto* row = new QHBoxLayout(options_);
  row->setContentsMargins(0, 0, 4, 2);
  row->setSpacing(10);
  classic_ = new QComboBox(options_);
  classic_->setObjectName(QStringLiteral("经典正则组"));
  classic_->setPlaceholderText(QStringLiteral("经典正则表达式"));
  classic_->setMinimumWidth(220);
  classic_->setMaxVisibleItems(20);
  row->addWidget(classic_);
  auto check = [&](const QString& caption, bool checked) {
    auto* box = new QCheckBox(caption, options_);
    box->setObjectName(caption);
    box->setChecked(checked);
    row->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] {
      if (auto_preview_->isChecked()) PreviewCurrentTab();
    });
    return box;
  };
  ignore_case_ = check(QStringLiteral("忽略大小写"), true);
  multiline_ = check(QStringLiteral("匹配多行"), false);
  global_ = check(QStringLiteral("全局匹配"), true);
  auto_preview_ = check(QStringLiteral("自动预览"), true);
  connect(classic_, &QComboBox::activated, this, &RegexAssistantWindow::InsertClassicExpression);
  return options_;
}

QWidget* RegexAssistantWindow::Pane(const QString& caption, QPlainTextEdit* edit, bool with_clear_paste,
                                    QHBoxLayout** header_out) {
  auto* pane = new QWidget;
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(3);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(HeaderLabel(caption, pane));
  const QString box = edit->objectName();
  if (with_clear_paste) {
    auto* clear = new ActionLabel(QStringLiteral("清空"), QStringLiteral("清空_") + box, pane);
    auto* paste = new ActionLabel(QStringLiteral("粘贴"), QStringLiteral("粘贴_") + box, pane);
    header->addWidget(clear);
    header->addWidget(paste);
    connect(clear, &ActionLabel::Clicked, edit, [edit](Qt::MouseButton b, Qt::KeyboardModifiers) {
      if (b == Qt::LeftButton) edit->clear();
    });
    connect(paste, &ActionLabel::Clicked, edit, [edit](Qt::MouseButton b, Qt::KeyboardModifiers) {
      if (b == Qt::LeftButton) edit->setPlainText(QApplication::clipboard()->text());
    });
  }
  auto* copy = new ActionLabel(QStringLiteral("复制"), QStringLiteral("复制_") + box, pane);
  header->addWidget(copy);
  connect(copy, &ActionLabel::Clicked, this, [this, copy, edit](Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) CopyText(copy, edit->toPlainText());
  });
  header->addStretch(1);
  layout->addLayout(header);
  layout->addWidget(edit, 1);
  if (header_out != nullptr) *header_out = header;
  return pane;
}

QWidget* RegexAssistantWindow::BuildExtractionTab() {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("框1"));
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 4, 8, 10);
  extract_splitter_ = new QSplitter(Qt::Vertical, frame);
  extract_splitter_->setChildrenCollapsible(false);
  extract_splitter_->setHandleWidth(7);

  extract_text_ = NewEdit(QStringLiteral("提取文本"), frame);
  extract_pattern_ = NewEdit(QStringLiteral("表达式"), frame);
  extract_splitter_->addWidget(Pane(QStringLiteral("要提取的文本"), extract_text_, true));
  extract_splitter_->addWidget(Pane(QStringLiteral("提取表达式"), extract_pattern_, true));

  auto* results = new QWidget;
  auto* results_layout = new QVBoxLayout(results);
  results_layout->setContentsMargins(0, 4, 0, 0);
  results_layout->setSpacing(3);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  result_header_ = new QLabel(QStringLiteral("提取结果"), results);
  result_header_->setObjectName(QStringLiteral("标签3"));
  QFont bold = result_header_->font();
  bold.setBold(true);
  result_header_->setFont(bold);
  auto* run = new ActionLabel(QStringLiteral("提取"), QStringLiteral("提取"), results);
  copy_template_ = new ActionLabel(QStringLiteral("复制"), QStringLiteral("标签13"), results);
  extract_batch_ = new ActionLabel(kIdleBatchCaption, QStringLiteral("标签提取"), results);
  extract_batch_->setToolTip(QStringLiteral("左键：选择文件夹（按住 Ctrl 按整个文件名匹配过滤）；右键：选择文件"));
  header->addWidget(result_header_);
  header->addWidget(run);
  header->addWidget(copy_template_);
  header->addStretch(1);
  header->addWidget(extract_batch_);
  results_layout->addLayout(header);

  result_model_ = new ExtractionModel(this);
  result_list_ = new QTableView(results);
  result_list_->setObjectName(QStringLiteral("提取结果"));
  result_list_->setModel(result_model_);
  result_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  result_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  result_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  result_list_->setAlternatingRowColors(true);
  result_list_->verticalHeader()->hide();
  result_list_->verticalHeader()->setDefaultSectionSize(result_list_->fontMetrics().height() + 6);
  result_list_->horizontalHeader()->setStretchLastSection(true);
  result_list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  result_list_->setWordWrap(false);
  result_list_->setColumnWidth(0, 50);
  result_list_->setColumnWidth(1, 100);
  result_list_->setColumnWidth(2, 150);
  results_layout->addWidget(result_list_, 1);
  extract_splitter_->addWidget(results);
  extract_splitter_->setStretchFactor(0, 3);
  extract_splitter_->setStretchFactor(1, 1);
  extract_splitter_->setStretchFactor(2, 4);
  extract_splitter_->handle(1)->setObjectName(QString::fromUtf8(kSplitterNames[0].data()));
  extract_splitter_->handle(2)->setObjectName(QString::fromUtf8(kSplitterNames[1].data()));
  layout->addWidget(extract_splitter_);

  connect(run, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) StartExtractionPreview();
  });
  connect(copy_template_, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) CopyByTemplate();
  });
  connect(extract_batch_, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m) {
    OnBatchLabel(BatchKind::kExtract, b, m);
  });
  for (QPlainTextEdit* edit : {extract_text_, extract_pattern_}) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
      if (auto_preview_->isChecked()) StartExtractionPreview();
    });
  }
  connect(result_list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { SelectRowInText(); });
  extract_pattern_->installEventFilter(this);
  return frame;
}

QWidget* RegexAssistantWindow::BuildReplacementTab() {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("框2"));
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 4, 8, 10);
  replace_splitter_ = new QSplitter(Qt::Vertical, frame);
  replace_splitter_->setChildrenCollapsible(false);
  replace_splitter_->setHandleWidth(7);
  replace_text_ = NewEdit(QStringLiteral("替换文本"), frame);
  match_pattern_ = NewEdit(QStringLiteral("匹配表达式"), frame);
  replacement_ = NewEdit(QStringLiteral("替换表达式"), frame);
  replace_result_ = NewEdit(QStringLiteral("替换结果"), frame);
  replace_splitter_->addWidget(Pane(QStringLiteral("要替换的文本"), replace_text_, true));
  replace_splitter_->addWidget(Pane(QStringLiteral("匹配表达式"), match_pattern_, true));
  replace_splitter_->addWidget(Pane(QStringLiteral("替换表达式"), replacement_, true));
  QHBoxLayout* header = nullptr;
  QWidget* result_pane = Pane(QStringLiteral("替换结果"), replace_result_, false, &header);
  auto* run = new ActionLabel(QStringLiteral("替换"), QStringLiteral("替换"), result_pane);
  replace_batch_ = new ActionLabel(kIdleBatchCaption, QStringLiteral("标签替换"), result_pane);
  replace_batch_->setToolTip(extract_batch_->toolTip());
  header->insertWidget(2, run);
  header->addWidget(replace_batch_);
  replace_splitter_->addWidget(result_pane);
  for (int i = 0; i < 4; ++i) replace_splitter_->setStretchFactor(i, i == 0 || i == 3 ? 3 : 1);
  for (int i = 1; i <= 3; ++i) {
    replace_splitter_->handle(i)->setObjectName(QString::fromUtf8(kSplitterNames[static_cast<std::size_t>(i + 1)].data()));
  }
  layout->addWidget(replace_splitter_);

  connect(run, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) StartReplacementPreview();
  });
  connect(replace_batch_, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m) {
    OnBatchLabel(BatchKind::kReplace, b, m);
  });
  for (QPlainTextEdit* edit : {replace_text_, match_pattern_, replacement_}) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
      if (auto_preview_->isChecked()) StartReplacementPreview();
    });
  }
  match_pattern_->installEventFilter(this);
  replacement_->installEventFilter(this);
  return frame;
}

QWidget* RegexAssistantWindow::BuildSyntaxTab() {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("框3"));
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 8, 8, 10);
  syntax_ = new QTreeWidget(frame);
  syntax_->setObjectName(QStringLiteral("语法"));
  syntax_->setHeaderLabels({QStringLiteral("符"), QStringLiteral("注释")});
  syntax_->setRootIsDecorated(false);
  syntax_->setAlternatingRowColors(true);
  syntax_->setWordWrap(true);
  syntax_->setUniformRowHeights(false);
  syntax_->header()->setStretchLastSection(true);
  layout->addWidget(syntax_);
  return frame;
}

void RegexAssistantWindow::RestoreSettings() {
  AssistantSettings defaults;
  defaults.file_filter = S(filter_->text());
  defaults.file_encoding = encoding_->currentIndex();
  defaults.window_width = width();
  defaults.window_height = height();
  // Tells a window that has never been placed from one placed at 0, 0.
  defaults.window_left = kNeverPlaced;
  restored_ = LoadAssistantSettings(*store_, defaults);
  const AssistantSettings& s = restored_;
  extract_pattern_->setPlainText(Q(s.extract_pattern));
  extract_text_->setPlainText(Q(s.extract_text));
  match_pattern_->setPlainText(Q(s.replace_pattern));
  replacement_->setPlainText(Q(s.replace_replacement));
  replace_text_->setPlainText(Q(s.replace_text));
  for (QCheckBox* box : {ignore_case_, multiline_, global_, auto_preview_}) RestoreCheckBox(*store_, *box);
  column_template_ = s.column_template;
  tabs_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(s.current_tab, 0, 2)));
  options_->setVisible(tabs_->currentIndex() != 2);
  extract_folder_ = s.extract_folder;
  replace_folder_ = s.replace_folder;
  encoding_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(s.file_encoding, 0, 3)));
  filter_->setText(Q(s.file_filter));

  // The settings keep the client area; the placement rule works on the outer rectangle, so
  // that a window whose title bar would lie above the screen opens centred instead.
  std::optional<ScreenRect> saved;
  if (WindowRestoreFor(s.window_state) == WindowRestore::kRectangle &&
      s.window_left != kNeverPlaced && s.window_width >= 300 && s.window_height >= 200) {
    saved = ui::OuterRect(*this, {s.window_left, s.window_top, s.window_width, s.window_height});
  }
  ui::PlaceWindow(*this, saved);
  if (WindowRestoreFor(s.window_state) == WindowRestore::kMaximise) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void RegexAssistantWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!splitters_applied_) {
    splitters_applied_ = true;
    QTimer::singleShot(0, this, [this] { ApplySplitterTops(); });
  }
}

void RegexAssistantWindow::ApplySplitterTops() {
  auto apply = [](QSplitter* splitter, const std::int64_t* tops, int count) {
    QList<int> sizes;
    std::int64_t previous_end = 0;
    const int handle = splitter->handleWidth();
    for (int i = 0; i < count; ++i) {
      if (tops[i] < 0) return;
      const std::int64_t size = tops[i] - previous_end;
      if (size < 20) return;
      sizes << static_cast<int>(size);
      previous_end = tops[i] + handle;
    }
    const std::int64_t last = splitter->height() - previous_end;
    if (last < 20) return;
    sizes << static_cast<int>(last);
    splitter->setSizes(sizes);
  };
  apply(extract_splitter_, restored_.splitter_tops.data(), 2);
  apply(replace_splitter_, restored_.splitter_tops.data() + 2, 3);
}

void RegexAssistantWindow::SaveSettings() {
  AssistantSettings s = restored_;
  s.extract_pattern = S(extract_pattern_->toPlainText());
  s.extract_text = S(extract_text_->toPlainText());
  s.replace_pattern = S(match_pattern_->toPlainText());
  s.replace_replacement = S(replacement_->toPlainText());
  s.replace_text = S(replace_text_->toPlainText());
  if (splitters_applied_) {
    for (int i = 1; i <= 2; ++i) {
      s.splitter_tops[static_cast<std::size_t>(i - 1)] = extract_splitter_->handle(i)->geometry().top();
    }
    for (int i = 1; i <= 3; ++i) {
      s.splitter_tops[static_cast<std::size_t>(i + 1)] = replace_splitter_->handle(i)->geometry().top();
    }
  }
  const QRect rect = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  s.window_state = static_cast<std::int64_t>(isMinimized()   ? AssistantWindowState::kMinimised
                                             : isMaximized() ? AssistantWindowState::kMaximised
                                                             : AssistantWindowState::kNormal);
  s.window_left = rect.left();
  s.window_top = rect.top();
  s.window_width = rect.width();
  s.window_height = rect.height();
  s.column_template = column_template_;
  s.current_tab = tabs_->currentIndex();
  s.extract_folder = extract_folder_;
  s.replace_folder = replace_folder_;
  s.file_encoding = encoding_->currentIndex();
  s.file_filter = S(filter_->text());
  SaveAssistantSettings(*store_, s);
  for (QCheckBox* box : {ignore_case_, multiline_, global_, auto_preview_}) SaveCheckBox(*store_, *box);
}

RegexFlags RegexAssistantWindow::Flags() const {
  return {ignore_case_->isChecked(), multiline_->isChecked(), global_->isChecked()};
}

void RegexAssistantWindow::StartWorker(std::function<void()> job) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([job = std::move(job), done] {
                        job();
                        done->store(true);
                      }),
                      done});
}

void RegexAssistantWindow::PreviewCurrentTab() {
  if (tabs_->currentIndex() == 0) {
    StartExtractionPreview();
  } else {
    StartReplacementPreview();
  }
}

void RegexAssistantWindow::StartExtractionPreview() {
  if (!ready_) return;
  std::string pattern = S(extract_pattern_->toPlainText());
  if (pattern.empty()) return;
  if (extract_stop_) extract_stop_->Set();
  auto stop = std::make_shared<StopFlag>();
  extract_stop_ = stop;
  const unsigned generation = ++extract_generation_;
  std::string text = S(extract_text_->toPlainText());
  const RegexFlags flags = Flags();
  StartWorker([this, stop, generation, flags, pattern = std::move(pattern), text = std::move(text)] {
    auto preview = std::make_shared<const ExtractionPreview>(
        RunExtractionPreview(pattern, flags, text, stop.get()));
    if (stop->IsSet()) return;
    QMetaObject::invokeMethod(this, [this, generation, preview] {
      if (generation == extract_generation_) ShowExtraction(preview);
    }, Qt::QueuedConnection);
  });
}

void RegexAssistantWindow::StartReplacementPreview() {
  if (!ready_) return;
  std::string pattern = S(match_pattern_->toPlainText());
  if (pattern.empty()) return;
  if (replace_stop_) replace_stop_->Set();
  auto stop = std::make_shared<StopFlag>();
  replace_stop_ = stop;
  const unsigned generation = ++replace_generation_;
  std::string text = S(replace_text_->toPlainText());
  std::string replacement = S(replacement_->toPlainText());
  const RegexFlags flags = Flags();
  StartWorker([this, stop, generation, flags, pattern = std::move(pattern), text = std::move(text),
               replacement = std::move(replacement)] {
    auto preview = std::make_shared<const ReplacementPreview>(
        RunReplacementPreview(pattern, flags, text, replacement, stop.get()));
    if (stop->IsSet()) return;
    QMetaObject::invokeMethod(this, [this, generation, preview] {
      if (generation == replace_generation_) ShowReplacement(*preview);
    }, Qt::QueuedConnection);
  });
}

void RegexAssistantWindow::ShowExtraction(std::shared_ptr<const ExtractionPreview> preview) {
  result_model_->SetPreview(preview);
  result_header_->setText(Q(preview->HeaderCaption()));
  result_header_->setStyleSheet(preview->HeaderIsAlert() ? QStringLiteral("color: rgb(255, 0, 0);")
                                                        : QStringLiteral("color: black;"));
  const std::string problem = preview->ProblemText();
  result_header_->setToolTip(Q(problem));
  if (problem.empty()) {
    statusBar()->clearMessage();
  } else {
    statusBar()->showMessage(Q(problem));
  }
  // A column narrower than what it holds is widened to it; the others keep their titles' width.
  for (int c = 0; c < result_model_->columnCount() - 1; ++c) result_list_->resizeColumnToContents(c);

  QList<QTextEdit::ExtraSelection> marks;
  QTextCharFormat format;
  format.setBackground(QColor(0xff, 0xe0, 0x82));
  const int end = extract_text_->document()->characterCount() - 1;
  const std::size_t count = std::min(preview->RowCount(), kMaxHighlights);
  marks.reserve(static_cast<qsizetype>(count));
  for (std::size_t row = 0; row < count; ++row) {
    const RegexMatch& m = preview->Match(row);
    const auto from = static_cast<int>(m.first_index);
    const auto to = static_cast<int>(m.first_index + m.length);
    if (m.length == 0 || to > end) continue;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(extract_text_->document());
    mark.cursor.setPosition(from);
    mark.cursor.setPosition(to, QTextCursor::KeepAnchor);
    mark.format = format;
    marks << mark;
  }
  extract_text_->setExtraSelections(marks);
}

void RegexAssistantWindow::ShowReplacement(const ReplacementPreview& preview) {
  replace_result_->setPlainText(Q(preview.text));
  const std::string problem = DescribeProblem(preview.problem);
  if (problem.empty()) {
    statusBar()->clearMessage();
  } else {
    statusBar()->showMessage(Q(problem));
  }
}

void RegexAssistantWindow::SelectRowInText() {
  const ExtractionPreview* preview = result_model_->Preview();
  const QModelIndex current = result_list_->currentIndex();
  if (preview == nullptr || !current.isValid()) return;
  const auto row = static_cast<std::size_t>(current.row());
  if (row >= preview->RowCount()) return;
  const RegexMatch& m = preview->Match(row);
  const int end = extract_text_->document()->characterCount() - 1;
  const auto to = static_cast<int>(m.first_index + m.length);
  if (to > end) return;
  QTextCursor cursor(extract_text_->document());
  cursor.setPosition(static_cast<int>(m.first_index));
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  extract_text_->setTextCursor(cursor);
  extract_text_->ensureCursorVisible();
}

bool RegexAssistantWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (QPlainTextEdit* edit : {extract_pattern_, match_pattern_, replacement_}) {
      if (watched == edit) insertion_target_ = edit;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void RegexAssistantWindow::InsertClassicExpression(int index) {
  if (insertion_target_ == nullptr || index < 0) return;
  insertion_target_->textCursor().insertText(classic_->itemData(index).toString());
  insertion_target_->setFocus();
}

void RegexAssistantWindow::CopyText(ActionLabel* label, const QString& text) {
  QApplication::clipboard()->setText(text);
  label->setText(QStringLiteral("已复制"));
  QTimer::singleShot(1000, label, [label] { label->setText(QStringLiteral("复制")); });
}

void RegexAssistantWindow::CopyByTemplate() {
  if (column_template_.empty()) column_template_ = kDefaultColumnTemplate;
  InputDialogOptions options;
  options.prompt = kTemplatePrompt;
  options.initial = Q(column_template_);
  options.editor_height = 50;
  const InputDialogResult result = InputDialog::Run(this, options);
  if (!result.accepted) return;
  column_template_ = S(result.text);
  const ExtractionPreview* preview = result_model_->Preview();
  const std::string text =
      preview == nullptr ? std::string() : preview->CopyByTemplate(column_template_, kClipboardLineEnd);
  CopyText(copy_template_, Q(text));
}

void RegexAssistantWindow::OnBatchLabel(BatchKind kind, Qt::MouseButton button,
                                        Qt::KeyboardModifiers modifiers) {
  ActionLabel* label = kind == BatchKind::kExtract ? extract_batch_ : replace_batch_;
  if (BatchRunning()) {
    if (kind == batch_kind_) {
      label->setText(kStoppingBatchCaption);
      batch_stop_.Set();
    } else {
      statusBar()->showMessage(QStringLiteral("另一个批处理正在运行，请先停止它。"));
    }
    return;
  }
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  const bool extract = kind == BatchKind::kExtract;
  if ((extract ? extract_pattern_ : match_pattern_)->toPlainText().isEmpty()) {
    Dialogs::Show(this, extract ? QStringLiteral("请先输入提取表达式。") : QStringLiteral("请先输入匹配表达式。"));
    return;
  }
  label->setText(kRunningBatchCaption);
  batch_stop_.Clear();
  std::string& folder = extract ? extract_folder_ : replace_folder_;
  std::vector<std::filesystem::path> inputs;
  if (button == Qt::LeftButton) {
    const QString chosen = Dialogs::ChooseFolder(
        this, extract ? QStringLiteral("正则批量提取的文件夹：") : QStringLiteral("正则批量替换的文件夹："),
        Q(folder));
    if (!chosen.isEmpty()) {
      folder = S(chosen);
      inputs = ListFolderFiles(PathFromUtf8(folder), S(filter_->text()),
                               modifiers.testFlag(Qt::ControlModifier));
      if (inputs.empty()) {
        statusBar()->showMessage(QStringLiteral("文件夹中没有符合过滤条件的文件：") + chosen);
      }
    }
  } else {
    const QStringList files = Dialogs::OpenFiles(
        this, extract ? QStringLiteral("正则批量提取的文件：") : QStringLiteral("正则批量替换的文件："),
        Q(folder), kBatchFileFilter);
    if (!files.isEmpty()) {
      folder = S(QFileInfo(files.front()).absolutePath());
      for (const QString& file : files) inputs.push_back(PathFromUtf8(S(file)));
    }
  }
  if (inputs.empty()) {
    label->setText(kIdleBatchCaption);
    return;
  }
  RunBatchInBackground(kind, std::move(inputs));
}

void RegexAssistantWindow::RunBatchInBackground(BatchKind kind, std::vector<std::filesystem::path> inputs) {
  BatchOptions options;
  options.kind = kind;
  options.flags = Flags();
  if (kind == BatchKind::kExtract) {
    options.pattern = S(extract_pattern_->toPlainText());
    options.column_template = column_template_;
  } else {
    options.pattern = S(match_pattern_->toPlainText());
    options.replacement = S(replacement_->toPlainText());
    options.replace_input_code = static_cast<CharsetCode>(encoding_->currentIndex());
  }
  options.threads = DefaultBatchThreads();
  batch_kind_ = kind;
  auto progress = std::make_shared<BatchProgressState>();
  batch_progress_ = progress;
  batch_timer_->start();
  batch_thread_ = std::thread([this, kind, progress, options = std::move(options), inputs = std::move(inputs)] {
    const BatchSummary summary = RunBatch(
        inputs, options, &batch_stop_,
        [progress](std::size_t number, std::size_t total, const std::filesystem::path& file) {
          std::lock_guard<std::mutex> lock(progress->mutex);
          if (number < progress->number) return;
          progress->number = number;
          progress->total = total;
          progress->file = file;
          progress->changed = true;
        });
    QMetaObject::invokeMethod(this, [this, kind, summary] {
      batch_thread_.join();
      FinishBatch(kind, summary);
    }, Qt::QueuedConnection);
  });
}

void RegexAssistantWindow::FinishBatch(BatchKind kind, const BatchSummary& summary) {
  batch_timer_->stop();
  batch_progress_.reset();
  setWindowTitle(kCaption);
  (kind == BatchKind::kExtract ? extract_batch_ : replace_batch_)->setText(kIdleBatchCaption);
  if (!summary.problem.valid) {
    Dialogs::Show(this, Q(DescribeProblem(summary.problem)), QString(), QMessageBox::Warning);
    return;
  }
  QString status = QStringLiteral("已处理 %1 个文件中的 %2 个").arg(summary.files_total).arg(summary.files_written);
  if (kind == BatchKind::kExtract) status += QStringLiteral("，提取 %1 项").arg(summary.matches);
  if (summary.stopped) status += QStringLiteral("（已停止）");
  statusBar()->showMessage(status);
  const std::string report = BatchProblemReport(summary);
  if (!report.empty()) Dialogs::Show(this, Q(report), QString(), QMessageBox::Warning);
  if (summary.output_folder_failed) return;
  if (Dialogs::Ask(this, Q(BatchDoneQuestion(kind, summary.output_folder))) == QMessageBox::Yes) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(PathToUtf8(summary.output_folder))));
  }
}

void RegexAssistantWindow::ResetSettingsAndRestart() {
  store_->ReplaceContent("", false);
  // Closing would write the settings straight back.
  skip_save_on_close_ = true;
  close();
  if (restart_) restart_();
}

void RegexAssistantWindow::OpenTutorial(bool beginner) {
  const auto path = WriteTutorial(home_, beginner ? Tutorial::kBeginner : Tutorial::kIntroduction);
  if (path) QDesktopServices::openUrl(QUrl::fromLocalFile(Q(PathToUtf8(*path))));
}

void RegexAssistantWindow::closeEvent(QCloseEvent* event) {
  if (!skip_save_on_close_) SaveSettings();
  batch_stop_.Set();
  QMainWindow::closeEvent(event);
}

}  // namespace brenvo::ui
