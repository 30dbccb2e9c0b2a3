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
#include <mutex>

#include "core/file_io.h"
#include "regex_assistant/column_template.h"
#include "regex_assistant/reference_lists.h"
#include "regex_assistant/tutorials.h"
#include "regex_assistant/ui/action_label.h"
#include "regex_assistant/ui/extraction_model.h"
#include "regex_assistant/ui/input_dialog.h"
#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"
#include "ui/desktop.h"

namespace brenvo::ui {
namespace {

constexpr int kHeaderHeight = 88;
// Highlighting every match of a huge result would slow down every repaint of the text.
constexpr std::size_t kMaxHighlights = 20000;

const QUrl kMakerHomePage(QStringLiteral("https://www.brenvo.com/"));
const QUrl kProductPage(QStringLiteral("https://www.brenvo.com/rexolo/"));

const QString kIdleBatchCaption = QStringLiteral("批处理..");
const QString kRunningBatchCaption = QStringLiteral("立即停止..");
const QString kStoppingBatchCaption = QStringLiteral("停止中..");
const QString kBatchFileFilter = QStringLiteral(
    "文本文件 (*.txt *.ini);;静态网页文件 (*.htm *.html);;动态网页文件 (*.asp *.php "
    "*.jsp);;全部文件 (*)");
const QString kTemplatePrompt = QStringLiteral(
    "请输入要复制的列，## 序号列，#0 提取文本列，子文本列按顺序引用 #1 #2 #3 ...\n"
    "可以多列组合引用（批处理时使用这里的设置输出）：");

// Text copied to the clipboard ends its lines the way the platform does.
#ifdef _WIN32
constexpr std::string_view kClipboardLineEnd = "\r\n";
#else
constexpr std::string_view kClipboardLineEnd = "\n";
#endif

QLabel* Bold(QLabel* label) {
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

RegexAssistantWindow::RegexAssistantWindow(SettingsStore* store, std::filesystem::path home,
                                           QWidget* parent)
    : QMainWindow(parent), store_(store), home_(std::move(home)) {
  setObjectName(QStringLiteral("Rexolo"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildHeader());
  auto* rule = Named(new QFrame(central), "标签12");
  rule->setFixedHeight(2);
  rule->setStyleSheet(QStringLiteral("background: #9aa7b8;"));
  layout->addWidget(rule);
  layout->addSpacing(10);

  tabs_ = Named(new QTabWidget(central), "选择夹");
  tabs_->addTab(BuildExtractionTab(), QStringLiteral("=== 正则提取 ==="));
  tabs_->addTab(BuildReplacementTab(), QStringLiteral("=== 正则替换 ==="));
  tabs_->addTab(BuildSyntaxTab(), QStringLiteral("=== 正则语法 ==="));
  tabs_->setCornerWidget(BuildOptions(), Qt::TopRightCorner);
  auto* tab_area = new QHBoxLayout;
  tab_area->setContentsMargins(6, 0, 6, 4);
  tab_area->addWidget(tabs_);
  layout->addLayout(tab_area, 1);
  setCentralWidget(central);
  Named(statusBar(), "状态栏");

  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { options_->setVisible(index != 2); });

  extract_job_ = new BackgroundJob(this);
  replace_job_ = new BackgroundJob(this);
  batch_job_ = new BackgroundJob(this);
  connect(batch_job_, &BackgroundJob::ProgressChanged, this, [this] {
    const std::string caption = batch_job_->progress().Text();
    if (!caption.empty()) setWindowTitle(Q(caption));
  });
  splitters_ = {SplitterState{extract_splitter_, 0, 2}, SplitterState{replace_splitter_, 2, 3}};
  for (const SplitterState& state : splitters_) state.splitter->installEventFilter(this);

  // Creation steps: settings, the syntax list, the classic expressions, then ready.
  const AssistantLayout defaults;
  resize(static_cast<int>(defaults.window_width), static_cast<int>(defaults.window_height));
  BindSettings();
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
  for (BackgroundJob* job : {extract_job_, replace_job_, batch_job_}) job->StopAndWait();
}

QWidget* RegexAssistantWindow::BuildHeader() {
  auto* header = Named(new QFrame(this), "图片框底座");
  header->setFixedHeight(kHeaderHeight);
  header->setStyleSheet(
      QStringLiteral("#图片框底座 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                     "stop:0 #ffffff, stop:1 #e8eef6); }"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 6, 14, 6);
  row->setSpacing(18);

  auto link_pair = [&](const QString& picture_name, const QString& text_name,
                       const QString& caption, QStyle::StandardPixmap icon) {
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    auto* picture = Named(new QToolButton(header), S(picture_name));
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
  auto [save_picture, save_text] =
      link_pair(QStringLiteral("图片保存配置"), QStringLiteral("文字保存配置"),
                QStringLiteral("保存配置"), QStyle::SP_DialogSaveButton);
  save_picture->setToolTip(QStringLiteral("左键保存配置；右键清空全部配置并重新启动"));
  auto [home_picture, home_text] =
      link_pair(QStringLiteral("图片软件主页"), QStringLiteral("文字软件主页"),
                QStringLiteral("软件主页"), QStyle::SP_DirHomeIcon);

  auto save = [this] {
    SaveSettings();
    Dialogs::Inform(this, QStringLiteral("保存完毕！"));
  };
  connect(save_picture, &QToolButton::clicked, this, save);
  connect(save_picture, &QToolButton::customContextMenuRequested, this,
          [this](const QPoint&) { ResetSettingsAndRestart(); });
  connect(save_text, &ActionLabel::Clicked, this,
          [this, save](Qt::MouseButton button, Qt::KeyboardModifiers) {
            if (button == Qt::LeftButton) save();
            if (button == Qt::RightButton) ResetSettingsAndRestart();
          });
  connect(home_picture, &QToolButton::clicked, this, [this] { OpenOrSay(this, kProductPage); });
  connect(home_text, &ActionLabel::Clicked, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers) {
            if (button == Qt::LeftButton) OpenOrSay(this, kProductPage);
          });

  auto* logo = Named(new QToolButton(header), "图片Brenvo软件");
  logo->setText(QStringLiteral("Brenvo"));
  logo->setAutoRaise(true);
  logo->setCursor(Qt::PointingHandCursor);
  logo->setStyleSheet(QStringLiteral(
      "QToolButton { font: bold 22px; color: #b03a2e; padding: 4px 10px; border: none; }"));
  connect(logo, &QToolButton::clicked, this, [this] { OpenOrSay(this, kMakerHomePage); });
  row->addWidget(logo);
  row->addStretch(1);

  auto* batch = new QGridLayout;
  batch->setHorizontalSpacing(6);
  batch->setVerticalSpacing(6);
  batch->addWidget(new QLabel(QStringLiteral("批处理文件编码："), header), 0, 0);
  encoding_ = Named(new QComboBox(header), "组合框编码");
  encoding_->addItems({QStringLiteral("自动识别"), QStringLiteral("GBK"), QStringLiteral("UTF-8"),
                       QStringLiteral("Unicode")});
  encoding_->setMinimumWidth(120);
  batch->addWidget(encoding_, 0, 1);
  batch->addWidget(new QLabel(QStringLiteral("批处理文件过滤："), header), 1, 0);
  filter_ = NamedEdit("编辑框过滤", "*.txt");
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
  connect(beginner, &ActionLabel::Clicked, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers) { OpenTutorial(true); });
  connect(advanced, &ActionLabel::Clicked, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers) { OpenTutorial(false); });
  return header;
}

QWidget* RegexAssistantWindow::BuildOptions() {
  options_ = Named(new QWidget(this), "框4");
  auto* row = new QHBoxLayout(options_);
  row->setContentsMargins(0, 0, 4, 2);
  row->setSpacing(10);
  classic_ = Named(new QComboBox(options_), "经典正则组");
  classic_->setPlaceholderText(QStringLiteral("经典正则表达式"));
  classic_->setMinimumWidth(220);
  classic_->setMaxVisibleItems(20);
  row->addWidget(classic_);
  auto check = [&](std::string_view caption, bool checked) {
    QCheckBox* box = NamedCheck(caption, caption);
    box->setChecked(checked);
    row->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] {
      if (auto_preview_->isChecked()) PreviewCurrentTab();
    });
    return box;
  };
  ignore_case_ = check("忽略大小写", true);
  multiline_ = check("匹配多行", false);
  global_ = check("全局匹配", true);
  auto_preview_ = check("自动预览", true);
  connect(classic_, &QComboBox::activated, this, &RegexAssistantWindow::InsertClassicExpression);
  return options_;
}

QWidget* RegexAssistantWindow::Pane(std::string_view caption, QPlainTextEdit* edit,
                                    bool with_clear_paste, QHBoxLayout** header_out) {
  auto* pane = new QWidget;
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(3);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(Bold(NamedLabel("标题_" + std::string(caption), caption)));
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
  connect(copy, &ActionLabel::Clicked, this,
          [this, copy, edit](Qt::MouseButton b, Qt::KeyboardModifiers) {
            if (b == Qt::LeftButton) CopyText(copy, edit->toPlainText());
          });
  header->addStretch(1);
  layout->addLayout(header);
  layout->addWidget(edit, 1);
  if (header_out != nullptr) *header_out = header;
  return pane;
}

QWidget* RegexAssistantWindow::BuildExtractionTab() {
  auto* frame = Named(new QWidget, "框1");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 4, 8, 10);
  extract_splitter_ = new QSplitter(Qt::Vertical, frame);
  extract_splitter_->setChildrenCollapsible(false);
  extract_splitter_->setHandleWidth(7);

  extract_text_ = NamedTextBox("提取文本");
  extract_pattern_ = NamedListBox("表达式");
  extract_splitter_->addWidget(Pane("要提取的文本", extract_text_, true));
  extract_splitter_->addWidget(Pane("提取表达式", extract_pattern_, true));

  auto* results = new QWidget;
  auto* results_layout = new QVBoxLayout(results);
  results_layout->setContentsMargins(0, 4, 0, 0);
  results_layout->setSpacing(3);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  result_header_ = Bold(NamedLabel("标签3", "提取结果"));
  auto* run = new ActionLabel(QStringLiteral("提取"), QStringLiteral("提取"), results);
  copy_template_ = new ActionLabel(QStringLiteral("复制"), QStringLiteral("标签13"), results);
  extract_batch_ = new ActionLabel(kIdleBatchCaption, QStringLiteral("标签提取"), results);
  extract_batch_->setToolTip(
      QStringLiteral("左键：选择文件夹（按住 Ctrl 按整个文件名匹配过滤）；右键：选择文件"));
  header->addWidget(result_header_);
  header->addWidget(run);
  header->addWidget(copy_template_);
  header->addStretch(1);
  header->addWidget(extract_batch_);
  results_layout->addLayout(header);

  result_model_ = new ExtractionModel(this);
  result_list_ = Named(new QTableView(results), "提取结果");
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
  for (int i = 1; i <= 2; ++i) {
    Named(extract_splitter_->handle(i), kSplitterNames[static_cast<std::size_t>(i - 1)]);
  }
  layout->addWidget(extract_splitter_);

  connect(run, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) StartExtractionPreview();
  });
  connect(copy_template_, &ActionLabel::Clicked, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
            if (b == Qt::LeftButton) CopyByTemplate();
          });
  connect(extract_batch_, &ActionLabel::Clicked, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers m) {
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
  auto* frame = Named(new QWidget, "框2");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 4, 8, 10);
  replace_splitter_ = new QSplitter(Qt::Vertical, frame);
  replace_splitter_->setChildrenCollapsible(false);
  replace_splitter_->setHandleWidth(7);
  replace_text_ = NamedTextBox("替换文本");
  match_pattern_ = NamedListBox("匹配表达式");
  replacement_ = NamedListBox("替换表达式");
  replace_result_ = NamedTextBox("替换结果");
  replace_splitter_->addWidget(Pane("要替换的文本", replace_text_, true));
  replace_splitter_->addWidget(Pane("匹配表达式", match_pattern_, true));
  replace_splitter_->addWidget(Pane("替换表达式", replacement_, true));
  QHBoxLayout* header = nullptr;
  QWidget* result_pane = Pane("替换结果", replace_result_, false, &header);
  auto* run = new ActionLabel(QStringLiteral("替换"), QStringLiteral("替换"), result_pane);
  replace_batch_ = new ActionLabel(kIdleBatchCaption, QStringLiteral("标签替换"), result_pane);
  replace_batch_->setToolTip(extract_batch_->toolTip());
  header->insertWidget(2, run);
  header->addWidget(replace_batch_);
  replace_splitter_->addWidget(result_pane);
  for (int i = 0; i < 4; ++i) replace_splitter_->setStretchFactor(i, i == 0 || i == 3 ? 3 : 1);
  for (int i = 1; i <= 3; ++i) {
    Named(replace_splitter_->handle(i), kSplitterNames[static_cast<std::size_t>(i + 1)]);
  }
  layout->addWidget(replace_splitter_);

  connect(run, &ActionLabel::Clicked, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
    if (b == Qt::LeftButton) StartReplacementPreview();
  });
  connect(replace_batch_, &ActionLabel::Clicked, this,
          [this](Qt::MouseButton b, Qt::KeyboardModifiers m) {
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
  auto* frame = Named(new QWidget, "框3");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 8, 8, 10);
  syntax_ = Named(new QTreeWidget(frame), "语法");
  syntax_->setHeaderLabels({QStringLiteral("符"), QStringLiteral("注释")});
  syntax_->setRootIsDecorated(false);
  syntax_->setAlternatingRowColors(true);
  syntax_->setWordWrap(true);
  syntax_->setUniformRowHeights(false);
  syntax_->header()->setStretchLastSection(true);
  layout->addWidget(syntax_);
  return frame;
}

void RegexAssistantWindow::BindSettings() {
  settings_.Section(std::string(kAssistantSection));
  settings_.Text("提取_表达式", extract_pattern_)
      .Text("提取_文本", extract_text_)
      .Text("替换_匹配表达式", match_pattern_)
      .Text("替换_替换表达式", replacement_)
      .Text("替换_文本", replace_text_);
  for (std::size_t i = 0; i < kSplitterNames.size(); ++i) {
    settings_.Number(std::string(kSplitterNames[i]), &layout_.splitter_tops[i]);
  }
  settings_.Number("窗口位置", &layout_.window_state);
  settings_.Number("窗口左边", &layout_.window_left);
  settings_.Number("窗口顶边", &layout_.window_top);
  settings_.Number("窗口宽度", &layout_.window_width);
  settings_.Number("窗口高度", &layout_.window_height);
  settings_.Text("复制表达式", &column_template_);
  settings_.Number(
      "当前栏目", [this] { return tabs_->currentIndex(); },
      [this](std::int64_t tab) {
        tabs_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(tab, 0, 2)));
      });
  settings_.Text("提取路径", &extract_folder_);
  settings_.Text("替换路径", &replace_folder_);
  settings_.Number(
      "文件编码", [this] { return encoding_->currentIndex(); },
      [this](std::int64_t code) {
        encoding_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(code, 0, 3)));
      });
  settings_.Text("文件过滤", filter_)
      .Check(ignore_case_)
      .Check(multiline_)
      .Check(global_)
      .Check(auto_preview_);
}

void RegexAssistantWindow::RestoreSettings() {
  layout_ = AssistantLayout();
  layout_.window_width = width();
  layout_.window_height = height();
  settings_.Restore(*store_);
  options_->setVisible(tabs_->currentIndex() != 2);
  PlaceRestoredWindow();
}

void RegexAssistantWindow::PlaceRestoredWindow() {
  // The settings keep the outer rectangle, frame included, as the placement rule does: a
  // window whose title bar would lie above the screen opens centred instead.
  const AssistantLayout& s = layout_;
  std::optional<ScreenRect> saved;
  if (WindowRestoreFor(s.window_state) == WindowRestore::kRectangle &&
      s.window_left != kNeverPlaced && s.window_width >= 300 && s.window_height >= 200) {
    saved = ScreenRect{s.window_left, s.window_top, s.window_width, s.window_height};
  }
  ui::PlaceWindow(*this, saved);
  if (WindowRestoreFor(s.window_state) == WindowRestore::kMaximise) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void RegexAssistantWindow::ApplySplitterTops(std::size_t index) {
  SplitterState& state = splitters_[index];
  state.shown = true;
  QSplitter* splitter = state.splitter;
  const std::int64_t* tops = layout_.splitter_tops.data() + state.first_top;
  QList<int> sizes;
  std::int64_t previous_end = 0;
  const int handle = splitter->handleWidth();
  for (int i = 0; i < state.handles; ++i) {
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
}

void RegexAssistantWindow::SaveSettings() {
  for (const SplitterState& state : splitters_) {
    if (!state.shown) continue;
    for (int i = 1; i <= state.handles; ++i) {
      layout_.splitter_tops[state.first_top + static_cast<std::size_t>(i - 1)] =
          state.splitter->handle(i)->geometry().top();
    }
  }
  const QRect rect = ui::NormalFrameGeometry(*this);
  const AssistantWindowState state = isMinimized()   ? AssistantWindowState::kMinimised
                                     : isMaximized() ? AssistantWindowState::kMaximised
                                                     : AssistantWindowState::kNormal;
  layout_.window_state = static_cast<std::int64_t>(state);
  layout_.window_left = rect.left();
  layout_.window_top = rect.top();
  layout_.window_width = rect.width();
  layout_.window_height = rect.height();
  settings_.Save(*store_);
}

RegexFlags RegexAssistantWindow::Flags() const {
  return {ignore_case_->isChecked(), multiline_->isChecked(), global_->isChecked()};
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
  ExtractionRequest request{S(extract_pattern_->toPlainText()), S(extract_text_->toPlainText()),
                            Flags()};
  if (request.pattern.empty()) return;
  pending_extraction_ = std::move(request);
  if (extract_job_->IsRunning()) {
    extract_job_->RequestStop();  // its completion starts the pending request
    return;
  }
  RunPendingExtraction();
}

void RegexAssistantWindow::RunPendingExtraction() {
  if (!pending_extraction_) return;
  ExtractionRequest request = std::move(*pending_extraction_);
  pending_extraction_.reset();
  using Result = std::shared_ptr<const ExtractionPreview>;
  extract_job_->Start<Result>(
      [request = std::move(request)](StopFlag& stop, Progress&) {
        return std::make_shared<const ExtractionPreview>(
            RunExtractionPreview(request.pattern, request.flags, request.text, &stop));
      },
      [this](Result preview) {
        // A newer edit stopped this run: its result is out of date.
        if (pending_extraction_) {
          RunPendingExtraction();
        } else {
          ShowExtraction(preview);
        }
      });
}

void RegexAssistantWindow::StartReplacementPreview() {
  if (!ready_) return;
  ReplacementRequest request{S(match_pattern_->toPlainText()), S(replace_text_->toPlainText()),
                             S(replacement_->toPlainText()), Flags()};
  if (request.pattern.empty()) return;
  pending_replacement_ = std::move(request);
  if (replace_job_->IsRunning()) {
    replace_job_->RequestStop();  // its completion starts the pending request
    return;
  }
  RunPendingReplacement();
}

void RegexAssistantWindow::RunPendingReplacement() {
  if (!pending_replacement_) return;
  ReplacementRequest request = std::move(*pending_replacement_);
  pending_replacement_.reset();
  replace_job_->Start<ReplacementPreview>(
      [request = std::move(request)](StopFlag& stop, Progress&) {
        return RunReplacementPreview(request.pattern, request.flags, request.text,
                                     request.replacement, &stop);
      },
      [this](ReplacementPreview preview) {
        if (pending_replacement_) {
          RunPendingReplacement();
        } else {
          ShowReplacement(preview);
        }
      });
}

void RegexAssistantWindow::ShowExtraction(std::shared_ptr<const ExtractionPreview> preview) {
  result_model_->SetPreview(preview);
  result_header_->setText(Q(preview->HeaderCaption()));
  result_header_->setStyleSheet(preview->HeaderIsAlert() ? QStringLiteral("color: rgb(255, 0, 0);")
                                                         : QStringLiteral("color: black;"));
  const std::string problem = preview->ProblemText();
  result_header_->setToolTip(Q(problem));
  ShowPatternProblem(problem);
  // A column narrower than what it holds is widened to it; the others keep their titles' width.
  for (int c = 0; c < result_model_->columnCount() - 1; ++c)
    result_list_->resizeColumnToContents(c);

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
  ShowPatternProblem(DescribeProblem(preview.problem));
}

void RegexAssistantWindow::ShowPatternProblem(const std::string& problem) {
  if (!problem.empty()) {
    shown_problem_ = Q(problem);
    statusBar()->showMessage(shown_problem_);
    return;
  }
  // A preview clears only its own message: the outcome of a batch stays where it is.
  if (!shown_problem_.isEmpty() && statusBar()->currentMessage() == shown_problem_) {
    statusBar()->clearMessage();
  }
  shown_problem_.clear();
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
  if (event->type() == QEvent::Show) {
    for (std::size_t i = 0; i < splitters_.size(); ++i) {
      if (watched != splitters_[i].splitter || splitters_[i].shown) continue;
      // Once the layout has given the splitter its height.
      QTimer::singleShot(0, this, [this, i] { ApplySplitterTops(i); });
    }
  }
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
  const std::string text = preview == nullptr
                               ? std::string()
                               : preview->CopyByTemplate(column_template_, kClipboardLineEnd);
  CopyText(copy_template_, Q(text));
}

void RegexAssistantWindow::OnBatchLabel(BatchKind kind, Qt::MouseButton button,
                                        Qt::KeyboardModifiers modifiers) {
  ActionLabel* label = kind == BatchKind::kExtract ? extract_batch_ : replace_batch_;
  if (BatchRunning()) {
    if (kind == batch_kind_) {
      label->setText(kStoppingBatchCaption);
      batch_job_->RequestStop();
    } else {
      statusBar()->showMessage(QStringLiteral("另一个批处理正在运行，请先停止它。"));
    }
    return;
  }
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  const bool extract = kind == BatchKind::kExtract;
  if ((extract ? extract_pattern_ : match_pattern_)->toPlainText().isEmpty()) {
    Dialogs::Show(this, extract ? QStringLiteral("请先输入提取表达式。")
                                : QStringLiteral("请先输入匹配表达式。"));
    return;
  }
  label->setText(kRunningBatchCaption);
  std::string& folder = extract ? extract_folder_ : replace_folder_;
  std::vector<std::filesystem::path> inputs;
  if (button == Qt::LeftButton) {
    const QString chosen = Dialogs::ChooseFolder(this,
                                                 extract ? QStringLiteral("正则批量提取的文件夹：")
                                                         : QStringLiteral("正则批量替换的文件夹："),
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
        this,
        extract ? QStringLiteral("正则批量提取的文件：") : QStringLiteral("正则批量替换的文件："),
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

void RegexAssistantWindow::RunBatchInBackground(BatchKind kind,
                                                std::vector<std::filesystem::path> inputs) {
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
  batch_job_->Start<BatchSummary>(
      [options = std::move(options), inputs = std::move(inputs)](StopFlag& stop,
                                                                 Progress& progress) {
        // The files run on several threads: the caption never goes back to an earlier file.
        std::mutex mutex;
        std::size_t latest = 0;
        const auto report = [&](std::size_t number, std::size_t total,
                                const std::filesystem::path& file) {
          std::lock_guard<std::mutex> lock(mutex);
          if (number < latest) return;
          latest = number;
          progress.SetCount(static_cast<std::int64_t>(number), static_cast<std::int64_t>(total));
          progress.SetText(BatchProgressCaption(number, total, file));
        };
        return RunBatch(inputs, options, &stop, report);
      },
      [this, kind](BatchSummary summary) { FinishBatch(kind, summary); });
}

void RegexAssistantWindow::FinishBatch(BatchKind kind, const BatchSummary& summary) {
  setWindowTitle(kCaption);
  (kind == BatchKind::kExtract ? extract_batch_ : replace_batch_)->setText(kIdleBatchCaption);
  if (!summary.problem.valid) {
    Dialogs::Show(this, Q(DescribeProblem(summary.problem)), QString(), QMessageBox::Warning);
    return;
  }
  QString status = QStringLiteral("已处理 %1 个文件中的 %2 个")
                       .arg(summary.files_total)
                       .arg(summary.files_written);
  if (kind == BatchKind::kExtract) status += QStringLiteral("，提取 %1 项").arg(summary.matches);
  if (summary.stopped) status += QStringLiteral("（已停止）");
  statusBar()->showMessage(status);
  const std::string report = BatchProblemReport(summary);
  if (!report.empty()) Dialogs::Show(this, Q(report), QString(), QMessageBox::Warning);
  if (summary.output_folder_failed) return;
  if (Dialogs::Ask(this, Q(BatchDoneQuestion(kind, summary.output_folder))) == QMessageBox::Yes) {
    OpenOrSay(this, QUrl::fromLocalFile(Q(PathToUtf8(summary.output_folder))));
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
  if (path) OpenOrSay(this, QUrl::fromLocalFile(Q(PathToUtf8(*path))));
}

void RegexAssistantWindow::closeEvent(QCloseEvent* event) {
  if (!skip_save_on_close_) SaveSettings();
  batch_job_->RequestStop();
  QMainWindow::closeEvent(event);
}

}  // namespace brenvo::ui
