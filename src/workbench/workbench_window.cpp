#include "workbench/workbench_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "composition/element.h"
#include "encoding_converter/ui/builtin_converter_window.h"
#include "core/file_io.h"
#include "core/utf8.h"
#include "library/library_record_list.h"
#include "library/library_stores.h"
#include "ui/control_settings.h"
#include "ui/dialogs.h"
#include "ui/window_position.h"
#include "workbench/concept_help_window.h"
#include "workbench/element_settings_tabs.h"
#include "workbench/html_pane.h"
#include "workbench/parameter_preview.h"
#include "workbench/recovery_dialog.h"
#include "workbench/workbench_rules.h"

namespace brenvo {
namespace {

using ui::Dialogs;

constexpr int kBookmarkRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kTreeWidth = 230;
constexpr int kGenerationHeight = 128;
// Characters of a big element content shown at once; the rest follows in pieces this size.
constexpr qsizetype kContentChunk = 128 * 1024;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) { return text.toStdString(); }

// Editors and message boxes break lines on LF alone.
QString Shown(std::string_view text) { return Q(WithLf(text)); }

QString Message(std::string_view text) { return Shown(text); }

bool IsLibraryNode(const QTreeWidgetItem* item) { return item && !item->parent(); }

QIcon ProgramIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x2f, 0x6d, 0xb5));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(4, 4, 56, 56, 12, 12);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(40);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
  return QIcon(pixmap);
}

QFont EditorFont() {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
  font.setPointSize(11);
  return font;
}

QString TimeOfDay() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// The selected node of each tree in section "主界面": its position among the tree's nodes,
// and, found again after libraries moved, its library's name and its record's bookmark.
constexpr const char* kElementSelectionKeys[] = {"元素树选中项", "元素树选中库", "元素树选中记录"};
constexpr const char* kTemplateSelectionKeys[] = {"模板树选中项", "模板树选中库", "模板树选中记录"};
// The ticked element libraries, in section "主界面.尺寸": by position and by name.
constexpr const char* kCheckedIndicesKey = "被选中元素库";
constexpr const char* kCheckedNamesKey = "被选中元素库名";

NodeKey KeyOf(const QTreeWidgetItem* item) {
  if (!item) return {};
  if (IsLibraryNode(item)) return {S(item->text(0)), kNoBookmark};
  return {S(item->parent()->text(0)), item->data(0, kBookmarkRole).toLongLong()};
}

}  // namespace

// The workbench's picture of one tree's selected node.
struct TreeSelection {
  QTreeWidgetItem* item = nullptr;
  Bookmark bookmark = kNoBookmark;
  std::string text;
  bool is_library = false;
  QTreeWidgetItem* library_item = nullptr;
  std::string library;
  bool filling = false;
  bool skip_next = false;
};

struct Workbench::Panel {
  bool element = false;
  LibraryStore* store = nullptr;
  const StoreDefinition* definition = nullptr;
  QFrame* frame = nullptr;
  QLabel* header = nullptr;
  QWidget* body = nullptr;
  QWidget* find_bar = nullptr;
  QLineEdit* find_box = nullptr;
  QPushButton* find_button = nullptr;
  QWidget* strip = nullptr;
  QToolButton* new_item = nullptr;
  QToolButton* new_library = nullptr;
  QToolButton* remove = nullptr;
  QToolButton* undo = nullptr;
  QToolButton* save = nullptr;
  QToolButton* find = nullptr;
  QTreeWidget* tree = nullptr;
  TreeSelection selection;
  UndoList undo_list;
  bool keyboard_move = false;
  int updating = 0;  // the workbench itself changes items
};

// Lays out the upper area and the generation panel by the split state.
class WorkbenchArea : public QWidget {
 public:
  explicit WorkbenchArea(Workbench* window) : window_(window) {}

 protected:
  void resizeEvent(QResizeEvent*) override { window_->ApplyLayout(); }

 private:
  Workbench* window_;
};

Workbench::Workbench(const Services& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      templates_(std::make_unique<Panel>()),
      elements_(std::make_unique<Panel>()) {
  setObjectName(QStringLiteral("主界面"));
  setWindowTitle(QStringLiteral("Varimond v10.57 - 使用变量字词组合搭建出原创文章"));
  setWindowIcon(ProgramIcon());
  templates_->store = services_.templates;
  templates_->definition = &TemplateStoreDefinition();
  elements_->element = true;
  elements_->store = services_.elements;
  elements_->definition = &ElementStoreDefinition();
  BuildPanels();
  BuildMenus();
  BuildStatusBar();
  resize(1180, 760);
}

Workbench::~Workbench() = default;

// --- Building ---

void Workbench::BuildPanels() {
  area_ = new WorkbenchArea(this);
  setCentralWidget(area_);
  BuildPanel(*templates_)->setParent(area_);
  BuildPanel(*elements_)->setParent(area_);
  generation_panel_ = BuildGenerationPanel();
  generation_panel_->setParent(area_);

  static_cast<QHBoxLayout*>(templates_->body->layout())->addWidget(BuildTemplateEditor(), 1);
  static_cast<QHBoxLayout*>(elements_->body->layout())->addWidget(BuildElementEditor(), 1);
}

QFrame* Workbench::BuildPanel(Panel& panel) {
  const bool element = panel.element;
  auto name = [&](const char* template_name) { return Noun(panel, template_name); };
  panel.frame = new QFrame;
  panel.frame->setObjectName(name("分组框模板"));
  panel.frame->setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(panel.frame);
  outer->setContentsMargins(4, 2, 4, 4);
  outer->setSpacing(2);
  panel.header = new QLabel(
      element ? QStringLiteral(
                    " ② (元素库) - 创建元素，当前选中的元素库下的元素即为活动元素，可被模板直接引用。"
                    "库中的每个‘内容分块型’元素均可引用同库中其他元素")
              : QStringLiteral(
                    " ① (模板库) - 创建模板，可引用当前元素库中的元素。要随机选择模板生成，请选中模板库节点，"
                    "库下的模板将被随机选择用于生成文章"));
  panel.header->setObjectName(name("标签模板"));
  panel.header->setStyleSheet(QStringLiteral("QLabel { color: #1d4f91; padding: 3px 2px; }"));
  outer->addWidget(panel.header);

  panel.body = new QWidget;
  auto* body = new QHBoxLayout(panel.body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(4);
  outer->addWidget(panel.body, 1);

  auto* left = new QWidget;
  left->setFixedWidth(kTreeWidth);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  panel.find_bar = new QWidget;
  auto* find_row = new QHBoxLayout(panel.find_bar);
  find_row->setContentsMargins(0, 0, 0, 0);
  find_row->setSpacing(2);
  panel.find_box = new QLineEdit(QStringLiteral("输入欲查找项目名称"));
  panel.find_box->setObjectName(name("编辑框查找模板"));
  panel.find_button = new QPushButton(QStringLiteral("查找"));
  panel.find_button->setObjectName(name("按钮查找模板"));
  panel.find_button->setContextMenuPolicy(Qt::CustomContextMenu);
  find_row->addWidget(panel.find_box, 1);
  find_row->addWidget(panel.find_button);
  panel.find_bar->hide();
  column->addWidget(panel.find_bar);

  panel.strip = new QWidget;
  panel.strip->setObjectName(name("图片框模板"));
  auto* strip = new QHBoxLayout(panel.strip);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(2);
  auto tool = [&](const char* template_name, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton;
    button->setObjectName(name(template_name));
    button->setIcon(style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    strip->addWidget(button);
    return button;
  };
  panel.new_library = tool("图形模板库", QStyle::SP_FileDialogNewFolder);
  panel.new_item = tool("图形模板", QStyle::SP_FileIcon);
  panel.remove = tool("图形删除模板", QStyle::SP_TrashIcon);
  panel.undo = tool("图形撤销模板", QStyle::SP_ArrowBack);
  panel.save = tool("图形保存模板", QStyle::SP_DialogSaveButton);
  panel.find = tool("图形查找模板", QStyle::SP_FileDialogContentsView);
  panel.save->setEnabled(false);
  strip->addStretch(1);
  column->addWidget(panel.strip);

  panel.tree = new QTreeWidget;
  panel.tree->setObjectName(name("模板树"));
  panel.tree->setHeaderHidden(true);
  panel.tree->setUniformRowHeights(true);
  panel.tree->setEditTriggers(QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
  panel.tree->setContextMenuPolicy(Qt::CustomContextMenu);
  if (element) panel.tree->setMouseTracking(true);
  panel.tree->installEventFilter(this);
  panel.tree->viewport()->installEventFilter(this);
  column->addWidget(panel.tree, 1);
  body->addWidget(left);

  Panel* p = &panel;
  connect(panel.tree, &QTreeWidget::currentItemChanged, this,
          [this, p](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            OnCurrentItemChanged(*p, current, previous);
          });
  connect(panel.tree, &QTreeWidget::itemChanged, this,
          [this, p](QTreeWidgetItem* item, int) { OnItemChanged(*p, item); });
  connect(panel.tree, &QTreeWidget::itemExpanded, this,
          [this, p](QTreeWidgetItem* item) { OnItemExpansion(*p, item, true); });
  connect(panel.tree, &QTreeWidget::itemCollapsed, this,
          [this, p](QTreeWidgetItem* item) { OnItemExpansion(*p, item, false); });
  connect(panel.tree, &QWidget::customContextMenuRequested, this,
          [this, p](const QPoint& position) { ShowTreeMenu(*p, position); });
  connect(panel.new_item, &QToolButton::clicked, this, [this, p] { NewItem(*p, false); });
  connect(panel.new_item, &QWidget::customContextMenuRequested, this,
          [this, p] { NewItem(*p, true); });
  connect(panel.new_library, &QToolButton::clicked, this, [this, p] { NewLibrary(*p); });
  connect(panel.remove, &QToolButton::clicked, this, [this, p] { Delete(*p); });
  connect(panel.remove, &QWidget::customContextMenuRequested, this,
          [this, p] { DeleteButtonRightClick(*p); });
  connect(panel.undo, &QToolButton::clicked, this, [this, p] { Undo(*p); });
  connect(panel.undo, &QWidget::customContextMenuRequested, this,
          [this, p] { OpenRecovery(*p); });
  connect(panel.save, &QToolButton::clicked, this, [this, p] { Save(*p); });
  connect(panel.find, &QToolButton::clicked, this, [this, p] { ToggleFindBar(*p); });
  connect(panel.find_button, &QPushButton::clicked, this, [this, p] { Find(*p, true); });
  connect(panel.find_button, &QWidget::customContextMenuRequested, this,
          [this, p] { Find(*p, false); });
  connect(panel.find_box, &QLineEdit::returnPressed, this, [this, p] { Find(*p, true); });
  return panel.frame;
}

QWidget* Workbench::BuildTemplateEditor() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  template_tabs_ = new QTabWidget;
  template_tabs_->setObjectName(QStringLiteral("选择夹模板"));
  template_editor_ = new QPlainTextEdit;
  template_editor_->setObjectName(QStringLiteral("编辑框模板内容"));
  template_editor_->setFont(EditorFont());
  template_editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  template_editor_->installEventFilter(this);
  template_tabs_->addTab(template_editor_, QStringLiteral("模板内容"));
  auto* html_edit = new QWidget;
  html_edit->setObjectName(QStringLiteral("HTML编辑"));
  auto* html_preview = new QWidget;
  html_preview->setObjectName(QStringLiteral("HTML预览"));
  template_tabs_->addTab(html_edit, QStringLiteral("HTML编辑"));
  template_tabs_->addTab(html_preview, QStringLiteral("HTML预览"));
  html_pane_ = new HtmlPane(html_edit, html_preview, services_.home, this);
  connect(html_pane_, &HtmlPane::PreviewStatus, this, &Workbench::SetStatus);
  connect(template_tabs_, &QTabWidget::currentChanged, this, &Workbench::OnTemplateTabChanged);
  connect(template_editor_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowEditorMenu(template_editor_, at); });
  layout->addWidget(template_tabs_, 1);

  // The typing aids behind these buttons come with the template editing aids; until then
  // only the address button, which the preview tab uses, works.
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  const std::pair<const char*, const char*> buttons[] = {
      {"按钮元素套", "自动套【元素名】"},
      {"按钮选套", "套【选定文本】"},
      {"按钮访问网址", "访问网址(剪贴板)"},
      {"按钮创建到元素", "检测模板中【名称】自动创建元素"},
      {"按钮并查词填充", "创建时查词填充"}};
  for (const auto& [object_name, caption] : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(QString::fromUtf8(object_name));
    button->setEnabled(QString::fromUtf8(object_name) == QStringLiteral("按钮访问网址"));
    row->addWidget(button);
    if (QString::fromUtf8(object_name) == QStringLiteral("按钮访问网址")) {
      connect(button, &QPushButton::clicked, this, [this] {
        if (template_tabs_->currentIndex() != 2) template_tabs_->setCurrentIndex(2);
        html_pane_->ShowAddress(QGuiApplication::clipboard()->text().trimmed());
      });
    }
  }
  row->addStretch(1);
  layout->addLayout(row);
  return box;
}

QWidget* Workbench::BuildElementEditor() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  element_content_ = new QPlainTextEdit;
  element_content_->setObjectName(QStringLiteral("编辑框元素内容"));
  element_content_->setFont(EditorFont());
  element_content_->setContextMenuPolicy(Qt::CustomContextMenu);
  element_content_->installEventFilter(this);
  connect(element_content_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowEditorMenu(element_content_, at); });
  layout->addWidget(element_content_, 1);
  element_tabs_ = new ElementSettingsTabs;
  element_tabs_->setFixedHeight(element_tabs_->sizeHint().height());
  layout->addWidget(element_tabs_);
  connect(element_tabs_, &QTabWidget::currentChanged, this, &Workbench::OnElementTabChanged);
  connect(element_tabs_, &ElementSettingsTabs::SettingsEdited, this,
          [this] { ShowParameterPreview(false); });
  connect(element_tabs_->HideContentBox(), &QCheckBox::toggled, this,
          [this] { OnHideContentToggled(); });
  return box;
}

QFrame* Workbench::BuildGenerationPanel() {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("分区生成"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 2, 4, 4);
  auto* header_row = new QHBoxLayout;
  auto* header = new QLabel(QStringLiteral(" ③ (生成) - 选中模板或模板库，打勾元素库，然后生成文章"));
  header->setObjectName(QStringLiteral("标签生成"));
  header->setStyleSheet(QStringLiteral("QLabel { color: #1d4f91; padding: 3px 2px; }"));
  header_row->addWidget(header, 1);
  const std::pair<const char*, int> splits[] = {
      {"模板全屏", kSplitTemplatesOnly}, {"平分", kSplitEven}, {"元素全屏", kSplitElementsOnly}};
  for (const auto& [caption, state] : splits) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(QString::fromUtf8(caption));
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
    connect(button, &QPushButton::clicked, this, [this, state = state] { SetSplitState(state); });
    header_row->addWidget(button);
  }
  header_row->addSpacing(5);
  layout->addLayout(header_row);
  GenerationPanel::Host host;
  host.sources = [this] { return GenerationSources(); };
  host.set_counter = [this](const QString& text) { status_counter_->setText(text); };
  host.set_status = [this](const QString& text) { SetStatus(text); };
  host.set_hint = [this](const QString& text) {
    if (status_message_) SetStatus(text);
  };
  host.set_libraries_locked = [this](bool locked) { LockLibraries(locked); };
  host.copy_preview = [this] { return enhancement_items_[5]->isChecked(); };
  host.home = services_.home;
  generation_ = new GenerationPanel(*services_.settings, std::move(host), this);
  layout->addWidget(generation_, 1);
  return panel;
}

void Workbench::BuildStatusBar() {
  statusBar()->setObjectName(QStringLiteral("状态条"));
  status_counter_ = new QLabel;
  status_counter_->setObjectName(QStringLiteral("状态条计数"));
  status_counter_->setMinimumWidth(160);
  status_message_ = new QLabel;
  status_message_->setObjectName(QStringLiteral("状态条信息"));
  statusBar()->addWidget(status_counter_);
  statusBar()->addWidget(status_message_, 1);
}

void Workbench::BuildMenus() {
  struct Item {
    const char* caption;
    bool built;
  };
  auto add_menu = [this](const char* title, std::initializer_list<const char*> items) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QString::fromUtf8(title));
    for (const char* caption : items) {
      QAction* action = menu->addAction(QString::fromUtf8(caption));
      action->setObjectName(QString::fromUtf8(caption));
      // Each of these opens a tool window that is not part of this build yet.
      action->setEnabled(false);
    }
    return menu;
  };
  add_menu("替换|筛选|组合|工具(&T)",
           {"文章自动处理器", "词组交叉组合器", "词组随机合并器", "文本内容替换器", "正则调试执行器",
            "列表文本合并器", "词组对应替换器", "随机字串插入器", "序列文本生成器", "随机时间生成器",
            "包含词语筛选器", "文本内容截取器"});
  add_menu("网络工具(&W)", {"长尾词语采集器", "定向文章采集器", "网页代码查看器", "百度百科获取器",
                            "百度标题采集器", "百度描述采集器", "缩短网址生成器", "POST调试发送器",
                            "网页标题读取器"});
  add_menu("中文工具(&H)", {"中文词库查询器", "汉语字典查询器", "作文素材采集器", "更多有待添加.."});
  add_menu("转换工具(&Z)", {"URL 编码转换器", "URL 参数比较器", "URL 网址加密器", "繁简汉字互转器",
                            "文件编码转换器", "汉字拼音转换器"});
  add_menu("综合工具(&O)", {"导入导出管理器", "    TXT词库导入器", "文件内容查看器", "文本数量统计器"});
  ConnectToolMenu();

  QMenu* enhance = menuBar()->addMenu(QStringLiteral("增强设置(&S)"));
  enhance->setObjectName(QStringLiteral("增强设置(&S)"));
  for (const char* caption : {"开启智能首拼", "开启元素套用元素", "开启任一元素调用完毕全局停止",
                              "    仅限启用了“调用完毕进入休眠”的元素", "开启全局调用相同块",
                              "预览时自动复制内容"}) {
    QAction* action = enhance->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(caption));
    action->setCheckable(true);
    enhancement_items_.push_back(action);
  }
  global_stop_ = enhancement_items_[2];
  sleeping_only_ = enhancement_items_[3];
  sleeping_only_->setEnabled(false);
  connect(global_stop_, &QAction::toggled, sleeping_only_, &QAction::setEnabled);
  enhance->addSeparator();
  enhance->addAction(QStringLiteral("对以上选项不懂可到帮助-帮助列表"))->setEnabled(false);

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName(QStringLiteral("帮助(&H)"));
  QAction* help_list = help->addAction(QStringLiteral("帮助列表"));
  help_list->setObjectName(QStringLiteral("帮助列表"));
  connect(help_list, &QAction::triggered, this, &Workbench::OpenConceptHelp);
  // The maker's pages have no address in this build; the items stay until they do.
  for (const char* caption :
       {"软件主页", "教程列表", "软件作品区..", "Brenvo软件盒子", "QQ呼叫Brenvo"}) {
    QAction* action = help->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(caption));
    action->setEnabled(false);
  }
}

void Workbench::SetToolTips() {
  const std::pair<const char*, const char*> tips[] = {
      {"图形模板", "在当前模板库下新建模板\n◆ 右击：以当前选中模板为蓝本新建\n◆ 快捷键：End"},
      {"图形模板库",
       "新建模板库，模板库下可新建模板\n◆ 当生成文章时，选中模板库节点，将随机调用该库下的全部模板\n"
       "◆ 欲固定调用单个模板，请明确选中某一个模板\n◆ 快捷键：Home"},
      {"图形删除模板",
       "删除选中模板或模板库\n◆ 快捷键：Del\n◆ 右击：删除选中模板库下全部模板\n"
       "◆ Ctrl+右击：删除全部模板库（整个模板树）"},
      {"图形撤销模板", "撤销刚才删除的模板\n◆ 右键可恢复更多已删除记录"},
      {"图形保存模板", "保存选中模板新做出的内容修改\n◆ 快捷键：Ctrl+S"},
      {"图形查找模板", "打开或关闭快速查找栏"},
      {"编辑框查找模板", "输入欲查找模板或模板库的节点名，回车或单击查找按钮即可查找"},
      {"按钮查找模板", "单击向下查找(F3键)，右击向上查找(F4键)"}};
  for (Panel* panel : {templates_.get(), elements_.get()}) {
    for (const auto& [name, tip] : tips) {
      if (auto* widget = panel->frame->findChild<QWidget*>(Noun(*panel, name))) {
        widget->setToolTip(Noun(*panel, tip));
      }
    }
  }
  elements_->new_library->setToolTip(
      QStringLiteral("新建元素库，元素库下可新建元素\n◆ 元素内容里可套用其他元素的名称"));
  const std::pair<const char*, const char*> singles[] = {
      {"按钮元素套", "对模板内容中的本库元素名进行自动框【】"},
      {"按钮选套", "对模板内容中的当前选中词语框【】"},
      {"按钮创建到元素", "自动判断模板内容，将【】住的词组自动创建到元素"},
      {"按钮并查词填充",
       "自动判断模板内容，将【】住的词组自动创建到元素，并自动查询该词组的近义词填充到元素。右击有菜单"}};
  for (const auto& [name, tip] : singles) {
    if (auto* widget = findChild<QWidget*>(QString::fromUtf8(name))) {
      widget->setToolTip(QString::fromUtf8(tip));
    }
  }
}

void Workbench::ApplyLayout() {
  if (!area_) return;
  const int width = area_->width();
  const int height = area_->height();
  const int generation_height =
      std::max(kGenerationHeight, generation_panel_->minimumSizeHint().height());
  const int generation_top = std::max(0, height - generation_height);
  generation_panel_->setGeometry(0, generation_top, width, generation_height);
  // A panel that gives way keeps its header and frame margins.
  const int header = elements_->header->sizeHint().height() + 8;
  const SplitGeometry split = ComputeSplit(split_state_, generation_top, header);
  templates_->body->setVisible(split.template_height > header);
  elements_->body->setVisible(split.element_height > header);
  templates_->frame->setGeometry(0, 0, width, split.template_height);
  elements_->frame->setGeometry(0, split.element_top, width, split.element_height);
}

void Workbench::SetSplitState(int state) {
  split_state_ = (state == kSplitElementsOnly || state == kSplitTemplatesOnly) ? state : kSplitEven;
  ApplyLayout();
}

// --- Start and stop ---

bool Workbench::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !started_) StartUp();
  return QMainWindow::event(event);
}

void Workbench::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Without a window manager a window may never be activated.
  if (!started_) QTimer::singleShot(0, this, [this] { StartUp(); });
}

void Workbench::StartUp() {
  if (started_) return;
  started_ = true;
  InstallTemplateEditorPage(services_.home);
  html_pane_->LoadEditor();
  for (Panel* panel : {templates_.get(), elements_.get()}) {
    if (auto message = PrepareStore(*panel->store, *panel->definition, services_.home)) {
      Dialogs::Inform(this, Q(*message));
    }
    FillTree(*panel);
  }
  SetToolTips();
  RestoreSettings();
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(QStringLiteral("Varimond\n左击显示隐藏，右击退出！"));
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              if (reason == QSystemTrayIcon::Trigger) {
                if (isVisible()) {
                  hide();
                } else {
                  BringForward(this);
                }
              } else if (reason == QSystemTrayIcon::Context) {
                if (Dialogs::Ask(this, QStringLiteral("确定要结束程序吗？"), {},
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
                  SaveSettingsAndCloseLibraries();
                  closing_done_ = true;
                  QApplication::quit();
                }
              }
            });
    tray_->show();
  }
  SettingsStore& settings = *services_.settings;
  settings.SelectSection("主界面.尺寸");
  if (!settings.ReadBool("已启动帮助", false)) {
    settings.WriteBool("已启动帮助", true);
    OpenConceptHelp();
  }
}

void Workbench::closeEvent(QCloseEvent* event) {
  // Quitting from the tray or for a restart has saved already.
  if (!closing_done_) SaveSettingsAndCloseLibraries();
  if (tray_) tray_->hide();
  event->accept();
}

void Workbench::SaveSettingsAndCloseLibraries() {
  // A run still reading the libraries must end before they close.
  generation_->StopAndWait();
  if (started_) SaveSettings();
  services_.elements->PurgeAndCloseAll();
  services_.templates->PurgeAndCloseAll();
}

void Workbench::RestoreSettings() {
  SettingsStore& settings = *services_.settings;
  generation_->RestoreSettings();
  settings.SelectSection("生成面板");
  SetSplitState(static_cast<int>(settings.ReadNumber("分屏状态", kSplitEven)));
  settings.SelectSection("主界面");
  RestoreCheckBox(settings, *element_tabs_->HideContentBox());
  for (int i : {1, 0, 2, 3, 4, 5}) RestoreMenuCheck(settings, *enhancement_items_[i]);
  sleeping_only_->setEnabled(global_stop_->isChecked());
  // The selections and the ticks are found again by library name: positions change when
  // libraries come, go or are renamed. The positions are still read from a settings file
  // that has no names yet.
  for (Panel* panel : {templates_.get(), elements_.get()}) {
    const char* const* keys = panel->element ? kElementSelectionKeys : kTemplateSelectionKeys;
    const std::int64_t index = settings.ReadNumber(keys[0], 0);
    const NodeKey saved{settings.ReadText(keys[1], ""), settings.ReadNumber(keys[2], 0)};
    const auto nodes = Nodes(*panel);
    if (nodes.empty()) continue;
    std::vector<NodeKey> keyed;
    keyed.reserve(nodes.size());
    for (QTreeWidgetItem* node : nodes) keyed.push_back(KeyOf(node));
    SelectNode(*panel, nodes[NodeToRestore(keyed, saved, index)]);
  }
  RestoreWindowPlacement(settings, *this, "");
  const std::vector<std::string> checked_names =
      ParseLibraryNames(settings.ReadText(kCheckedNamesKey, ""));
  const std::vector<int> checked_indices =
      checked_names.empty() ? ParseNodeIndices(settings.ReadText(kCheckedIndicesKey, ""))
                            : std::vector<int>{};
  if (!checked_names.empty() || !checked_indices.empty()) {
    const auto nodes = Nodes(*elements_);
    ++elements_->updating;
    for (QTreeWidgetItem* node : nodes) {
      if (IsLibraryNode(node)) node->setCheckState(0, Qt::Unchecked);
    }
    for (QTreeWidgetItem* node : nodes) {
      if (IsLibraryNode(node) &&
          std::find(checked_names.begin(), checked_names.end(), S(node->text(0))) !=
              checked_names.end()) {
        node->setCheckState(0, Qt::Checked);
      }
    }
    for (int index : checked_indices) {
      if (index >= 0 && static_cast<std::size_t>(index) < nodes.size() &&
          IsLibraryNode(nodes[index])) {
        nodes[index]->setCheckState(0, Qt::Checked);
      }
    }
    --elements_->updating;
  }
}

void Workbench::SaveSettings() {
  SettingsStore& settings = *services_.settings;
  generation_->SaveSettings();
  settings.SelectSection("生成面板");
  settings.WriteNumber("分屏状态", split_state_);
  settings.SelectSection("主界面");
  SaveCheckBox(settings, *element_tabs_->HideContentBox());
  for (int i : {1, 0, 2, 3, 4, 5}) SaveMenuCheck(settings, *enhancement_items_[i]);
  for (Panel* panel : {elements_.get(), templates_.get()}) {
    const char* const* keys = panel->element ? kElementSelectionKeys : kTemplateSelectionKeys;
    QTreeWidgetItem* current = panel->tree->currentItem();
    const NodeKey key = KeyOf(current);
    settings.WriteNumber(keys[0], std::max(0, NodeIndex(*panel, current)));
    settings.WriteText(keys[1], key.library);
    settings.WriteNumber(keys[2], key.bookmark);
  }
  SaveWindowPlacement(settings, *this, "");
  std::vector<int> checked;
  std::vector<std::string> checked_names;
  const auto nodes = Nodes(*elements_);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (IsLibraryNode(nodes[i]) && nodes[i]->checkState(0) == Qt::Checked) {
      checked.push_back(static_cast<int>(i));
      checked_names.push_back(S(nodes[i]->text(0)));
    }
  }
  settings.WriteText(kCheckedIndicesKey, FormatNodeIndices(checked));
  settings.WriteText(kCheckedNamesKey, FormatLibraryNames(checked_names));
  ShowSettingsFailures(settings, this);
}

void Workbench::OpenConceptHelp() {
  if (!concept_help_) {
    concept_help_ = new ConceptHelpWindow(this);
    concept_help_->setAttribute(Qt::WA_DeleteOnClose);
    ui::PlaceWindow(*concept_help_);
  }
  BringForward(concept_help_);
}

void Workbench::ConnectToolMenu() {
  struct Tool {
    const char* caption;
    const char* companion;
    void (Workbench::*own_window)();  // null while the main program has no window of its own
  };
  const Tool tools[] = {
      {"文件编码转换器", "mutacod", &Workbench::OpenEncodingConverter},
      {"繁简汉字互转器", "mutacod", nullptr},
      {"正则调试执行器", "rexolo", nullptr},
  };
  const std::filesystem::path folder =
      services_.companion_folder.empty()
          ? PathFromUtf8(QCoreApplication::applicationDirPath().toStdString()) / PathFromUtf8(kCompanionFolder)
          : services_.companion_folder;
  for (const Tool& tool : tools) {
    QAction* action = menuBar()->findChild<QAction*>(QString::fromUtf8(tool.caption));
    if (action == nullptr) continue;
    const bool installed = InstalledCompanion(folder, tool.companion).has_value();
    action->setEnabled(installed || tool.own_window != nullptr);
    connect(action, &QAction::triggered, this, [this, tool, folder] {
      // The companion is looked for at every click: it may have been installed meanwhile.
      if (const auto program = InstalledCompanion(folder, tool.companion)) {
        QProcess::startDetached(QString::fromStdString(PathToUtf8(*program)), {});
        return;
      }
      if (tool.own_window != nullptr) (this->*tool.own_window)();
    });
  }
}

void Workbench::OpenEncodingConverter() {
  if (!encoding_converter_) {
    auto* window = new BuiltinConverterWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &BuiltinConverterWindow::StatusChanged, this, &Workbench::SetStatus);
    ui::PlaceWindow(*window);
    encoding_converter_ = window;
  }
  BringForward(encoding_converter_);
}

void Workbench::BringForward(QWidget* window) {
  window->show();
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

std::optional<RunSources> Workbench::GenerationSources() {
  if (!CheckUnsavedTemplate() || !CheckUnsavedElement()) return std::nullopt;
  const TreeSelection& chosen_template = templates_->selection;
  if (chosen_template.item == nullptr) {
    ui::Dialogs::Inform(this, QStringLiteral("请将添加或选定当前模板库或模板。选定模板库时，将随机"
                                             "选择库下模板！"));
    return std::nullopt;
  }
  std::vector<std::string> libraries = CheckedElementLibraries();
  if (libraries.empty()) {
    if (elements_->selection.item == nullptr) {
      ui::Dialogs::Inform(this, QStringLiteral("请将添加或选定当前元素库或元素。当前选定的模板库"
                                               "对应调用当前选定元素库！"));
      return std::nullopt;
    }
    libraries.push_back(elements_->selection.library);
  }
  RunSources sources;
  LibraryStore& template_store = *services_.templates;
  const LibraryRecordList template_list(template_store, chosen_template.library);
  TemplateSelection selection{.library = &template_list, .record = std::nullopt};
  if (!chosen_template.is_library) {
    if (!template_store.OpenLibrary(chosen_template.library) ||
        !template_store.GoToBookmark(chosen_template.bookmark)) {
      return std::nullopt;
    }
    selection.record = template_store.CurrentRecordNumber();
  }
  sources.templates = TemplateTexts(selection);
  sources.element_directory = services_.elements->Directory();
  sources.element_libraries = std::move(libraries);
  sources.switches.nest_elements = enhancement_items_[1]->isChecked();
  sources.switches.global_same_block = enhancement_items_[4]->isChecked();
  sources.switches.stop_on_exhaustion = global_stop_->isChecked();
  sources.switches.only_sleeping_elements =
      global_stop_->isChecked() && sleeping_only_->isChecked();
  return sources;
}

void Workbench::LockLibraries(bool locked) {
  for (Panel* panel : {templates_.get(), elements_.get()}) {
    panel->tree->setEnabled(!locked);
    panel->strip->setEnabled(!locked);
  }
}

void Workbench::SetStatus(const QString& text) { status_message_->setText(text); }
QString Workbench::StatusText() const { return status_message_->text(); }

// --- Trees ---

QString Workbench::Noun(const Panel& panel, const char* template_text) const {
  return Q(ForTree(template_text, panel.element));
}

Workbench::Panel& Workbench::PanelOf(QObject* object) {
  return object == elements_->tree || object == elements_->tree->viewport() ? *elements_
                                                                            : *templates_;
}

std::vector<QTreeWidgetItem*> Workbench::Nodes(const Panel& panel) const {
  std::vector<QTreeWidgetItem*> nodes;
  for (int i = 0; i < panel.tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = panel.tree->topLevelItem(i);
    nodes.push_back(library);
    for (int j = 0; j < library->childCount(); ++j) nodes.push_back(library->child(j));
  }
  return nodes;
}

int Workbench::NodeIndex(const Panel& panel, QTreeWidgetItem* item) const {
  if (!item) return -1;
  int index = 0;
  for (int i = 0; i < panel.tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = panel.tree->topLevelItem(i);
    if (library == item) return index;
    ++index;
    if (item->parent() == library) return index + library->indexOfChild(item);
    index += library->childCount();
  }
  return -1;
}

void Workbench::FillTree(Panel& panel) {
  ++panel.updating;
  panel.tree->clear();
  SettingsStore& settings = *services_.settings;
  const QIcon library_icon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon item_icon = style()->standardIcon(QStyle::SP_FileIcon);
  const std::vector<std::string> names = panel.store->ListLibraries();
  for (const std::string& name : names) {
    auto* library = new QTreeWidgetItem(QStringList{Q(name)});
    library->setIcon(0, library_icon);
    library->setData(0, kNameRole, Q(name));
    library->setFlags(library->flags() | Qt::ItemIsEditable);
    if (panel.element) library->setCheckState(0, Qt::Unchecked);
    panel.tree->addTopLevelItem(library);
    const auto records = ListLiveRecords(*panel.store, name);
    if (!records) continue;
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(records->size()));
    for (const LiveRecord& record : *records) {
      auto* child = new QTreeWidgetItem(QStringList{Q(record.name)});
      child->setIcon(0, item_icon);
      child->setData(0, kBookmarkRole, QVariant::fromValue<qlonglong>(record.bookmark));
      child->setData(0, kNameRole, Q(record.name));
      child->setFlags((child->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsUserCheckable);
      children.push_back(child);
    }
    library->addChildren(children);
    settings.SelectSection(panel.element ? "元素树扩展" : "模板树扩展");
    if (settings.ReadBool(name, false)) library->setExpanded(true);
  }
  --panel.updating;
}

void Workbench::SelectNode(Panel& panel, QTreeWidgetItem* item) {
  if (!item) return;
  if (item->parent() && !item->parent()->isExpanded()) {
    ++panel.updating;
    item->parent()->setExpanded(true);
    --panel.updating;
  }
  if (panel.tree->currentItem() == item) {
    OnCurrentItemChanged(panel, item, item);
  } else {
    panel.tree->setCurrentItem(item);
  }
  panel.tree->scrollToItem(item);
}

void Workbench::ResetElementChecks(QTreeWidgetItem* library_item) {
  ++elements_->updating;
  for (int i = 0; i < elements_->tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = elements_->tree->topLevelItem(i);
    library->setCheckState(0, library == library_item ? Qt::Checked : Qt::Unchecked);
  }
  --elements_->updating;
}

void Workbench::OnCurrentItemChanged(Panel& panel, QTreeWidgetItem* current,
                                     QTreeWidgetItem* previous) {
  (void)previous;
  if (panel.updating > 0 && !panel.selection.filling) return;
  if (panel.element && !panel.keyboard_move && current) {
    ResetElementChecks(IsLibraryNode(current) ? current : current->parent());
  }
  if (panel.selection.skip_next) {
    panel.selection.skip_next = false;
    return;
  }
  if (!panel.selection.filling && !CheckUnsaved(panel)) return;
  RefreshSelection(panel, current);
  if (!panel.selection.filling) LoadSelection(panel);
  panel.selection.filling = false;
}

void Workbench::RefreshSelection(Panel& panel, QTreeWidgetItem* item) {
  TreeSelection& selection = panel.selection;
  selection.item = item;
  selection.is_library = IsLibraryNode(item);
  selection.library_item = item ? (selection.is_library ? item : item->parent()) : nullptr;
  selection.text = item ? S(item->text(0)) : std::string();
  selection.bookmark = item && !selection.is_library
                           ? item->data(0, kBookmarkRole).toLongLong()
                           : kNoBookmark;
  selection.library = selection.library_item ? S(selection.library_item->text(0)) : std::string();
  panel.save->setEnabled(item && !selection.is_library);
}

void Workbench::LoadSelection(Panel& panel) {
  const TreeSelection& selection = panel.selection;
  if (!selection.item) return;
  if (selection.is_library) {
    std::size_t count = 0;
    if (panel.store->OpenLibrary(selection.library)) count = panel.store->RecordCount();
    if (panel.element) {
      SetElementContent(Shown((ElementLibraryInfo(selection.library, count))));
    } else {
      SetTemplateText(TemplateLibraryInfo(selection.library, count));
    }
    return;
  }
  if (panel.element) {
    LoadElement(selection.item);
  } else {
    LoadTemplate(selection.item);
  }
}

void Workbench::SetTemplateText(const std::string& text) {
  switch (template_tabs_->currentIndex()) {
    case 1:
      html_pane_->SetEditorText(ToHtmlEditor(text));
      break;
    case 2:
      template_editor_->setPlainText(Shown(text));
      html_pane_->ShowPreview(text);
      break;
    default:
      template_editor_->setPlainText(Shown(text));
  }
}

std::string Workbench::TemplateText() const {
  const int tab = template_tabs_->currentIndex() == 2 ? template_tab_left_
                                                      : template_tabs_->currentIndex();
  if (tab == 1) return FromHtmlEditor(html_pane_->EditorText());
  return WithCrLf(S(template_editor_->toPlainText()));
}

std::string Workbench::ElementContent() const {
  std::string content = WithCrLf(S(element_content_->toPlainText()));
  if (!pending_content_.isEmpty()) content += WithCrLf(S(pending_content_));
  return content;
}

void Workbench::SetElementContent(const QString& text) {
  pending_content_.clear();
  if (text.size() <= kContentChunk) {
    element_content_->setPlainText(text);
    return;
  }
  // A big content shows its beginning at once and the rest a piece at a time, so that
  // selecting the element does not hold up the window.
  qsizetype cut = text.indexOf(QLatin1Char('\n'), kContentChunk);
  if (cut < 0) cut = text.size();
  element_content_->setPlainText(text.left(cut));
  pending_content_ = text.mid(cut);
  element_content_->document()->setUndoRedoEnabled(false);
  QTimer::singleShot(1, this, [this] { AppendPendingContent(); });
}

void Workbench::AppendPendingContent() {
  if (pending_content_.isEmpty()) return;
  qsizetype cut = pending_content_.indexOf(QLatin1Char('\n'), kContentChunk);
  cut = cut < 0 ? pending_content_.size() : cut;
  QTextCursor cursor(element_content_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(pending_content_.left(cut));
  pending_content_.remove(0, cut);
  if (pending_content_.isEmpty()) {
    element_content_->document()->setUndoRedoEnabled(true);
  } else {
    QTimer::singleShot(1, this, [this] { AppendPendingContent(); });
  }
}

void Workbench::LoadTemplate(QTreeWidgetItem* item) {
  LibraryStore& store = *services_.templates;
  const std::string library = templates_->selection.library;
  const Bookmark bookmark = item->data(0, kBookmarkRole).toLongLong();
  if (!store.OpenLibrary(library) || !store.GoToBookmark(bookmark)) return;
  const std::string stored = store.ReadText(2);
  SetTemplateText(stored);
  const std::string shown = TemplateText();
  if (shown != stored) SaveTemplateRecord(store, library, bookmark, shown);
}

void Workbench::LoadElement(QTreeWidgetItem* item) {
  LibraryStore& store = *services_.elements;
  const std::string library = elements_->selection.library;
  const Bookmark bookmark = item->data(0, kBookmarkRole).toLongLong();
  if (!store.OpenLibrary(library) || !store.GoToBookmark(bookmark)) return;
  const auto fields = store.ReadAllFields();
  if (!fields || fields->size() < 4) return;
  const std::string content = FieldText((*fields)[1]);
  const ElementKind kind = ElementKindFromNumber(std::get<std::int64_t>((*fields)[2]));
  const std::string stored_settings = FieldText((*fields)[3]);
  element_tabs_->Fill(kind, ParseSettings(kind, stored_settings));
  if (kind == ElementKind::kContentBlocks) {
    if (element_tabs_->HideContentBox()->isChecked()) {
      SetElementContent(Shown((HiddenContentInfo(
          CharCount(content), S(ElementSettingsTabs::KindText(kind))))));
    } else {
      SetElementContent(Shown(content));
    }
  } else {
    ShowParameterPreview(true);
  }
  UpdateContentReadOnly();
  const std::string formatted = element_tabs_->SettingsText();
  if (formatted != stored_settings) {
    store.GoToBookmark(bookmark);
    store.WriteField(4, formatted);
  }
}

void Workbench::OnHideContentToggled() {
  UpdateContentReadOnly();
  // The content box follows at once, so that it never holds the notice where the content
  // belongs (which would count as an edit of the content).
  const TreeSelection& selection = elements_->selection;
  if (!selection.item || selection.is_library ||
      element_tabs_->Kind() != ElementKind::kContentBlocks) {
    return;
  }
  LibraryStore& store = *services_.elements;
  if (!store.OpenLibrary(selection.library) || !store.GoToBookmark(selection.bookmark)) return;
  const std::string content = store.ReadText(2);
  if (element_tabs_->HideContentBox()->isChecked()) {
    SetElementContent(Shown(HiddenContentInfo(
        CharCount(content), S(ElementSettingsTabs::KindText(ElementKind::kContentBlocks)))));
  } else {
    SetElementContent(Shown(content));
  }
}

void Workbench::UpdateContentReadOnly() {
  element_content_->setReadOnly(element_tabs_->Kind() != ElementKind::kContentBlocks ||
                                element_tabs_->HideContentBox()->isChecked());
}

void Workbench::OnElementTabChanged(int) {
  UpdateContentReadOnly();
  if (!element_tabs_->IsFilling()) ShowParameterPreview(false);
}

void Workbench::ShowParameterPreview(bool element_shown) {
  if (element_tabs_->IsFilling() && !element_shown) return;
  const ElementKind kind = element_tabs_->Kind();
  if (kind == ElementKind::kContentBlocks) return;
  SetElementContent(
      Shown(ParameterPreview(kind, element_tabs_->Settings(), element_shown)));
}

bool Workbench::CheckUnsavedTemplate() { return CheckUnsaved(*templates_); }
bool Workbench::CheckUnsavedElement() { return CheckUnsaved(*elements_); }

bool Workbench::CheckUnsaved(Panel& panel) {
  TreeSelection& selection = panel.selection;
  if (!selection.item || selection.is_library) return true;
  LibraryStore& store = *panel.store;
  if (!store.OpenLibrary(selection.library) || !store.GoToBookmark(selection.bookmark)) {
    return true;
  }
  bool changed;
  if (panel.element) {
    ElementEditorState editor;
    editor.settings_text = element_tabs_->SettingsText();
    editor.content_tab_showing = element_tabs_->Kind() == ElementKind::kContentBlocks;
    editor.content_hidden = element_tabs_->HideContentBox()->isChecked();
    editor.content = ElementContent();
    changed = ElementChanged(editor, store.ReadText(4), store.ReadText(2));
  } else {
    changed = TemplateChanged(TemplateText(), store.ReadText(2));
  }
  if (!changed) return true;
  const auto answer = Dialogs::Ask(
      this, Message(UnsavedQuestion(panel.element, selection.library, selection.text)), {},
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) {
    Save(panel);
    return true;
  }
  if (answer == QMessageBox::No) return true;
  selection.skip_next = true;
  QTreeWidgetItem* back = selection.item;
  QTimer::singleShot(0, this, [&panel, back] {
    panel.tree->setCurrentItem(back);
    // When the tree did not move away after all, nothing arrives to take the flag.
    if (panel.tree->currentItem() == back) panel.selection.skip_next = false;
  });
  return false;
}

bool Workbench::Save(Panel& panel) {
  const TreeSelection& selection = panel.selection;
  if (!selection.item) {
    Dialogs::Inform(this, Noun(panel, "请先选中一个模板库或模板！"));
    return false;
  }
  if (selection.is_library) return false;
  bool saved;
  if (panel.element) {
    LibraryRecord record;
    record.kind = static_cast<int>(element_tabs_->Kind());
    record.settings = element_tabs_->SettingsText();
    const bool with_content = element_tabs_->Kind() == ElementKind::kContentBlocks
                                  ? !element_tabs_->HideContentBox()->isChecked()
                                  : true;
    if (element_tabs_->Kind() == ElementKind::kContentBlocks) record.content = ElementContent();
    saved = SaveElementRecord(*panel.store, selection.library, selection.bookmark, record,
                              with_content);
    SetStatus(saved ? QStringLiteral("已保存元素！") : QStringLiteral("保存元素失败！"));
  } else {
    saved = SaveTemplateRecord(*panel.store, selection.library, selection.bookmark,
                               TemplateText());
    SetStatus(saved ? QStringLiteral("已保存目标") : QStringLiteral("保存目标失败！"));
  }
  return saved;
}

void Workbench::NewItem(Panel& panel, bool based_on_current) {
  TreeSelection& selection = panel.selection;
  if (!selection.item) {
    Dialogs::Inform(this, Noun(panel, "请先选中一个模板库或模板！"));
    return;
  }
  if (!CheckUnsaved(panel)) return;
  LibraryStore& store = *panel.store;
  QTreeWidgetItem* library = selection.library_item;
  const std::string library_name = selection.library;
  if (!store.OpenLibrary(library_name)) {
    Dialogs::Inform(this, Q(panel.definition->add_failure_message));
    return;
  }
  const std::string name = NewItemName(panel.element ? "元素" : "模板", store.RecordCount());
  std::optional<Bookmark> bookmark;
  std::string content;
  if (panel.element) {
    LibraryRecord record;
    record.name = name;
    const bool content_tab = element_tabs_->Kind() == ElementKind::kContentBlocks;
    if (based_on_current && content_tab) record.content = ElementContent();
    record.kind = static_cast<int>(element_tabs_->Kind());
    record.settings = element_tabs_->SettingsText();
    content = record.content;
    bookmark = AddElementRecord(store, library_name, record);
  } else {
    if (based_on_current) content = TemplateText();
    bookmark = AddTemplateRecord(store, library_name, name, content);
  }
  if (!bookmark) {
    Dialogs::Inform(this, Q(panel.definition->add_failure_message));
    return;
  }
  if (panel.element) library->setExpanded(true);
  ++panel.updating;
  auto* child = new QTreeWidgetItem(QStringList{Q(name)});
  child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  child->setData(0, kBookmarkRole, QVariant::fromValue<qlonglong>(*bookmark));
  child->setData(0, kNameRole, Q(name));
  child->setFlags(child->flags() | Qt::ItemIsEditable);
  library->addChild(child);
  library->setExpanded(true);
  --panel.updating;
  panel.selection.filling = true;
  SelectNode(panel, child);
  panel.selection.filling = false;
  // The editors show what the new record holds.
  if (panel.element) {
    if (element_tabs_->Kind() == ElementKind::kContentBlocks) {
      if (!element_tabs_->HideContentBox()->isChecked()) SetElementContent(Shown(content));
    } else {
      ShowParameterPreview(true);
    }
  } else {
    template_tabs_->setCurrentIndex(0);
    template_editor_->setPlainText(Shown(content));
    // An empty template is stored as one blank; the editor shows it empty.
    if (template_editor_->toPlainText().trimmed().isEmpty()) template_editor_->clear();
    if (content.find_first_not_of(" \t\r\n") == std::string::npos) {
      SaveTemplateRecord(store, library_name, *bookmark, "");
    }
  }
  panel.tree->editItem(child, 0);
}

void Workbench::NewLibrary(Panel& panel) {
  std::string message;
  const auto name = CreateNumberedLibrary(*panel.store, *panel.definition, &message);
  if (!name) {
    Dialogs::Inform(this, Q(message));
    return;
  }
  ++panel.updating;
  auto* library = new QTreeWidgetItem(QStringList{Q(*name)});
  library->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  library->setData(0, kNameRole, Q(*name));
  library->setFlags(library->flags() | Qt::ItemIsEditable);
  if (panel.element) library->setCheckState(0, Qt::Unchecked);
  panel.tree->insertTopLevelItem(LibraryPosition(panel, *name), library);
  --panel.updating;
  SelectNode(panel, library);
}

int Workbench::LibraryPosition(Panel& panel, const std::string& name) const {
  const std::vector<std::string>& names = panel.store->ListLibraries();
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? panel.tree->topLevelItemCount()
                           : static_cast<int>(at - names.begin());
}

void Workbench::MoveLibraryNode(Panel& panel, QTreeWidgetItem* library) {
  const int from = panel.tree->indexOfTopLevelItem(library);
  const int to = LibraryPosition(panel, S(library->text(0)));
  if (from < 0 || from == to || to >= panel.tree->topLevelItemCount()) return;
  QTreeWidgetItem* current = panel.tree->currentItem();
  const bool expanded = library->isExpanded();
  ++panel.updating;
  panel.tree->takeTopLevelItem(from);
  panel.tree->insertTopLevelItem(to, library);
  library->setExpanded(expanded);
  if (current) panel.tree->setCurrentItem(current);
  --panel.updating;
  if (current) panel.tree->scrollToItem(current);
}

void Workbench::Delete(Panel& panel) {
  TreeSelection& selection = panel.selection;
  QTreeWidgetItem* item = selection.item;
  if (!item) {
    Dialogs::Inform(this, Noun(panel, "请先选中一个模板库或模板！"));
    return;
  }
  const bool library = selection.is_library;
  if (library &&
      Dialogs::Ask(this,
                   Noun(panel, "确定要删除当前选中的模板库") + QStringLiteral("“") +
                       Q(selection.library) + QStringLiteral("”") +
                       Noun(panel, "吗？这将包括其下的全部模板"),
                   {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  SetStatus(QStringLiteral("正在删除.."));
  bool deleted;
  if (library) {
    deleted = panel.store->DeleteLibrary(selection.library);
  } else {
    deleted = DeleteRecordAt(*panel.store, selection.library, selection.bookmark);
    if (deleted) {
      panel.undo_list.Push({selection.library, S(TimeOfDay()), selection.bookmark, selection.text});
    }
  }
  if (!deleted) {
    SetStatus(QStringLiteral("删除") +
              Noun(panel, library ? "模板库" : "模板") + QStringLiteral("失败！"));
    return;
  }
  QTreeWidgetItem* neighbour = nullptr;
  if (library) {
    const int index = panel.tree->indexOfTopLevelItem(item);
    neighbour = panel.tree->topLevelItem(index + 1);
    if (!neighbour && index > 0) neighbour = panel.tree->topLevelItem(index - 1);
  } else {
    QTreeWidgetItem* parent = item->parent();
    const int index = parent->indexOfChild(item);
    neighbour = parent->child(index + 1);
    if (!neighbour) neighbour = index > 0 ? parent->child(index - 1) : parent;
  }
  // The deleted record has nothing left to save.
  selection.item = nullptr;
  if (neighbour) {
    SelectNode(panel, neighbour);
  } else {
    RefreshSelection(panel, nullptr);
  }
  ++panel.updating;
  delete item;
  --panel.updating;
  if (!panel.tree->currentItem()) RefreshSelection(panel, nullptr);
  SetStatus(QStringLiteral("删除成功！"));
}

void Workbench::DeleteButtonRightClick(Panel& panel) {
  const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
  TreeSelection& selection = panel.selection;
  if (ctrl) {
    if (Dialogs::Ask(this,
                     Noun(panel, "你真的打算删除【全部模板库】也就是整个模板树吗？如果你是不小心点的，"
                                 "赶紧点取消，不然回天乏术！"),
                     {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
      return;
    }
    panel.store->DeleteAllLibraries();
    selection.item = nullptr;
    ++panel.updating;
    panel.tree->clear();
    --panel.updating;
    RefreshSelection(panel, nullptr);
    if (panel.element) {
      SetElementContent(QString());
    } else {
      SetTemplateText("");
    }
    return;
  }
  if (!selection.item) {
    Dialogs::Inform(this, Noun(panel, "请先选中一个模板库或模板！"));
    return;
  }
  if (!selection.is_library) {
    Dialogs::Inform(
        this, Noun(panel,
                   "删除按钮：\n\n1、左击它，删除当前选中模板或模板库。删除模板库时连带其下的模板一起删除！\n\n"
                   "2、右击它，清空当前选中模板库下全部模板，模板库节点本身不受影响\n\n"
                   "3、按住Ctrl并右击它，将删除全部模板库，也就是整个模板树！"));
    return;
  }
  if (Dialogs::Ask(this, Noun(panel, "确定要清空【当前选中模板库】下的全部模板吗？"), {},
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  if (!panel.store->OpenLibrary(selection.library) || !panel.store->ClearLibrary()) {
    SetStatus(QStringLiteral("删除") + Noun(panel, "模板") + QStringLiteral("失败！"));
    return;
  }
  ++panel.updating;
  qDeleteAll(selection.library_item->takeChildren());
  --panel.updating;
  LoadSelection(panel);
}

void Workbench::Undo(Panel& panel) {
  switch (CheckUndo(panel.undo_list, panel.selection.library)) {
    case UndoCheck::kNothingToUndo:
      Dialogs::Inform(this, Noun(panel, "目前还没有已被删除的模板记录可供恢复！想要恢复更多记录时可以右击本按钮"));
      return;
    case UndoCheck::kOtherLibrary:
      Dialogs::Inform(this, Noun(panel, "程序检测到当前模板选定不在【要恢复的模板所在模板库】范围内。"
                                        "请先选定要恢复模板所在模板库！\n\n模板库名：") +
                                Q(panel.undo_list.Newest().library));
      return;
    case UndoCheck::kReady:
      break;
  }
  const UndoEntry entry = panel.undo_list.Newest();
  if (!UndeleteRecordAt(*panel.store, entry.library, entry.bookmark)) {
    Dialogs::Inform(this, Noun(panel, "恢复记录失败！请重试！如果屡试不行，请千万不要关闭程序，然后右击模板库，"
                                      "将定位到的edb文件和相同名称的edt文件一起复制压缩发给Brenvo找回数据！"));
    return;
  }
  ++panel.updating;
  auto* child = new QTreeWidgetItem(QStringList{Q(entry.name)});
  child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  child->setData(0, kBookmarkRole, QVariant::fromValue<qlonglong>(entry.bookmark));
  child->setData(0, kNameRole, Q(entry.name));
  child->setFlags(child->flags() | Qt::ItemIsEditable);
  panel.selection.library_item->addChild(child);
  --panel.updating;
  panel.undo_list.DropNewest();
  SelectNode(panel, child);
}

void Workbench::OpenRecovery(Panel& panel) {
  if (panel.undo_list.Empty()) {
    Dialogs::Inform(this, Noun(panel, "目前还没有更多已被删除的模板记录可供恢复！"));
    return;
  }
  RecoveryDialog dialog(panel.element, *panel.store, panel.undo_list.Entries(), this);
  connect(&dialog, &RecoveryDialog::RestartRequested, this, &Workbench::Restart);
  dialog.exec();
}

void Workbench::Restart() {
  SaveSettingsAndCloseLibraries();
  closing_done_ = true;
  QProcess::startDetached(QCoreApplication::applicationFilePath(), services_.restart_arguments);
  QApplication::quit();
}

void Workbench::OnItemExpansion(Panel& panel, QTreeWidgetItem* item, bool expanded) {
  if (panel.updating > 0 || !IsLibraryNode(item)) return;
  SettingsStore& settings = *services_.settings;
  settings.SelectSection(panel.element ? "元素树扩展" : "模板树扩展");
  settings.WriteBool(S(item->text(0)), expanded);
}

void Workbench::OnItemChanged(Panel& panel, QTreeWidgetItem* item) {
  if (panel.updating > 0) return;
  if (item->text(0) != item->data(0, kNameRole).toString()) {
    RenameItem(panel, item);
    return;
  }
  if (panel.element && !IsLibraryNode(item) && item->checkState(0) == Qt::Checked) {
    ++panel.updating;
    item->setData(0, Qt::CheckStateRole, QVariant());
    --panel.updating;
    Dialogs::Inform(this, QStringLiteral(
        "请打勾元素库节点。可以打勾多个元素库。所有被打勾的元素库，其下元素可被当前模板调用！"
        "当没有元素库被打勾时，将使用现行选定的元素库进行预览生成"));
  }
}

void Workbench::RenameItem(Panel& panel, QTreeWidgetItem* item) {
  const QString old_name = item->data(0, kNameRole).toString();
  const QString new_name = item->text(0);
  auto revert = [&] {
    ++panel.updating;
    item->setText(0, old_name);
    --panel.updating;
  };
  if (new_name.isEmpty() || new_name == old_name) {
    revert();
    SetStatus(QStringLiteral("放弃改名或名称相同！"));
    return;
  }
  bool renamed;
  const bool library = IsLibraryNode(item);
  if (library) {
    renamed = panel.store->RenameLibrary(S(old_name), S(new_name));
  } else {
    const std::string library_name = S(item->parent()->text(0));
    renamed = panel.store->OpenLibrary(library_name) &&
              panel.store->GoToBookmark(item->data(0, kBookmarkRole).toLongLong()) &&
              panel.store->WriteField(1, S(new_name));
  }
  if (!renamed) {
    revert();
    QString message = QStringLiteral("改名失败！请检查字符是否合法");
    if (library) message += Noun(panel, "（这是模板库，不允许名称重复）");
    SetStatus(message);
    return;
  }
  ++panel.updating;
  item->setData(0, kNameRole, new_name);
  --panel.updating;
  if (library) {
    panel.undo_list.RenameLibrary(S(old_name), S(new_name));
    SettingsStore& settings = *services_.settings;
    settings.SelectSection(panel.element ? "元素树扩展" : "模板树扩展");
    settings.WriteBool(S(new_name), item->isExpanded());
  }
  if (panel.selection.item == item) panel.selection.text = S(new_name);
  if (panel.selection.library_item == item) panel.selection.library = S(new_name);
  if (library) {
    // The library takes the place of its new name, as it will after a restart; its info
    // text names it anew. Afterwards: the label's editor is still handing over its text.
    QTimer::singleShot(0, this, [this, &panel, new_name] {
      for (int i = 0; i < panel.tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = panel.tree->topLevelItem(i);
        if (node->data(0, kNameRole).toString() != new_name) continue;
        MoveLibraryNode(panel, node);
        if (panel.selection.item == node) LoadSelection(panel);
        break;
      }
    });
  }
  SetStatus(QStringLiteral("已保存新名称！"));
}

void Workbench::ToggleFindBar(Panel& panel) {
  panel.find_bar->setVisible(!panel.find_bar->isVisible());
  if (panel.find_bar->isVisible()) {
    panel.find_box->setFocus();
    panel.find_box->selectAll();
  }
}

void Workbench::Find(Panel& panel, bool downward) {
  if (!panel.find_bar->isVisible()) panel.find_bar->show();
  const QString needle = panel.find_box->text();
  const auto nodes = Nodes(panel);
  const int selected = NodeIndex(panel, panel.tree->currentItem());
  const auto found = FindNode(
      nodes.size(),
      selected >= 0 ? std::optional<std::size_t>(selected) : std::nullopt,
      downward ? FindDirection::kDown : FindDirection::kUp,
      [&](std::size_t i) { return nodes[i]->text(0).contains(needle, Qt::CaseSensitive); });
  if (!found) {
    Dialogs::Show(this, QStringLiteral("完全找不到！"));
    return;
  }
  panel.keyboard_move = false;
  SelectNode(panel, nodes[*found]);
}

void Workbench::ShowTreeMenu(Panel& panel, const QPoint& position) {
  QTreeWidgetItem* item = panel.tree->itemAt(position);
  if (!item) return;
  if (IsLibraryNode(item)) {
    // The library's files are shown in the file manager.
    const auto path = panel.store->Directory();
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(PathToUtf8(path))));
    return;
  }
  LibraryStore& store = *panel.store;
  const std::string library = S(item->parent()->text(0));
  const Bookmark bookmark = item->data(0, kBookmarkRole).toLongLong();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("树型框菜单"));
  auto read_item = [&]() -> std::optional<CopiedItem> {
    if (!store.OpenLibrary(library) || !store.GoToBookmark(bookmark)) return std::nullopt;
    const auto fields = store.ReadAllFields();
    if (!fields || fields->size() < 2) return std::nullopt;
    CopiedItem copied{FieldText((*fields)[0]), FieldText((*fields)[1]), 0, {}};
    if (fields->size() > 2) {
      copied.kind = static_cast<int>(std::get<std::int64_t>((*fields)[2]));
      if (fields->size() > 3) copied.settings = FieldText((*fields)[3]);
    }
    return copied;
  };
  menu.addAction(QStringLiteral("复制名称"), this, [item] {
    QGuiApplication::clipboard()->setText(QStringLiteral("【") + item->text(0) +
                                          QStringLiteral("】"));
  });
  menu.addAction(QStringLiteral("复制项目"), this, [&, this] {
    if (auto copied = read_item()) {
      item_clipboard_ = {*copied};
      SetStatus(QStringLiteral("已复制该项目！可在任何节点粘贴或新建并粘贴"));
    }
  });
  menu.addAction(QStringLiteral("复制项目（追加）"), this, [&, this] {
    if (auto copied = read_item()) {
      item_clipboard_.push_back(*copied);
      SetStatus(QStringLiteral("已追加复制该项目！可在批量粘贴为新建"));
    }
  });
  menu.addSeparator();
  QAction* paste_current = menu.addAction(QStringLiteral("粘贴项目（当前）"), this, [&, this] {
    const CopiedItem& copied = item_clipboard_.back();
    if (!store.OpenLibrary(library) || !store.GoToBookmark(bookmark)) return;
    store.WriteField(1, copied.name);
    store.WriteField(2, copied.content);
    if (panel.element) {
      store.WriteField(3, static_cast<std::int64_t>(copied.kind));
      store.WriteField(4, copied.settings);
    }
    if (panel.selection.item == item) LoadSelection(panel);
  });
  QAction* paste_new = menu.addAction(
      QStringLiteral("粘贴项目（新建 %1 个）").arg(item_clipboard_.size()), this, [&, this] {
        QTreeWidgetItem* library_item = item->parent();
        for (const CopiedItem& copied : item_clipboard_) {
          std::optional<Bookmark> added =
              panel.element ? AddElementRecord(store, library,
                                               {copied.name, copied.content, copied.kind,
                                                copied.settings})
                            : AddTemplateRecord(store, library, copied.name, copied.content);
          if (!added) {
            Dialogs::Inform(this, Q(panel.definition->add_failure_message));
            break;
          }
          ++panel.updating;
          auto* child = new QTreeWidgetItem(QStringList{Q(copied.name)});
          child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
          child->setData(0, kBookmarkRole, QVariant::fromValue<qlonglong>(*added));
          child->setData(0, kNameRole, Q(copied.name));
          child->setFlags(child->flags() | Qt::ItemIsEditable);
          library_item->addChild(child);
          --panel.updating;
        }
      });
  paste_current->setEnabled(!item_clipboard_.empty());
  paste_new->setEnabled(!item_clipboard_.empty());
  menu.addSeparator();
  menu.addAction(QStringLiteral("重新载入数据"), this, [&, this] {
    if (panel.selection.item == item) LoadSelection(panel);
  });
  menu.exec(panel.tree->viewport()->mapToGlobal(position));
}

void Workbench::ShowEditorMenu(QPlainTextEdit* editor, const QPoint& position) {
  editor_menu_target_ = editor;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("超级编辑框菜单"));
  menu.addAction(QStringLiteral("剪切"), editor, &QPlainTextEdit::cut);
  menu.addAction(QStringLiteral("复制"), editor, &QPlainTextEdit::copy);
  menu.addAction(QStringLiteral("粘贴"), editor, &QPlainTextEdit::paste);
  // The element content box may still be receiving a big content.
  auto whole_text = [this, editor] {
    return editor == element_content_ ? Shown(ElementContent()) : editor->toPlainText();
  };
  auto replace_text = [this, editor](const QString& text) {
    if (editor->isReadOnly()) return;
    if (editor == element_content_) {
      SetElementContent(text);
    } else {
      editor->setPlainText(text);
    }
  };
  menu.addAction(QStringLiteral("全复制"), this,
                 [whole_text] { QGuiApplication::clipboard()->setText(whole_text()); });
  menu.addAction(QStringLiteral("全粘贴"), this, [replace_text] {
    replace_text(QGuiApplication::clipboard()->text());
  });
  menu.addAction(QStringLiteral("删除"), this, [editor] {
    if (!editor->isReadOnly()) editor->textCursor().removeSelectedText();
  });
  menu.addAction(QStringLiteral("撤销"), editor, &QPlainTextEdit::undo);
  menu.addAction(QStringLiteral("全选"), editor, &QPlainTextEdit::selectAll);
  menu.addAction(QStringLiteral("清空"), this, [replace_text] { replace_text(QString()); });
  menu.addSeparator();
  menu.addAction(QStringLiteral("总行数"), this, [this, editor] {
    Dialogs::Show(this, QStringLiteral("当前总共有 %1 行").arg(editor->blockCount()));
  });
  menu.addAction(QStringLiteral("当前行"), this, [this, editor] {
    Dialogs::Show(this,
                  QStringLiteral("当前正在第 %1 行").arg(editor->textCursor().blockNumber() + 1));
  });
  menu.exec(editor->mapToGlobal(position));
}

void Workbench::OnTemplateTabChanged(int index) {
  const int left = template_tab_left_;
  std::string text;
  if (left == 1) {
    text = FromHtmlEditor(html_pane_->EditorText());
  } else {
    text = WithCrLf(S(template_editor_->toPlainText()));
  }
  if (index == 0) {
    if (WithCrLf(S(template_editor_->toPlainText())) != text) template_editor_->setPlainText(Shown(text));
  } else if (index == 1) {
    html_pane_->SetEditorText(ToHtmlEditor(text));
  } else {
    // The plain editor keeps the text the preview shows, so that it is read from there.
    if (left == 1) template_editor_->setPlainText(Shown(text));
    html_pane_->ShowPreview(text);
  }
  if (index != 2) template_tab_left_ = index;
  else template_tab_left_ = 0;
}

bool Workbench::eventFilter(QObject* watched, QEvent* event) {
  if (!templates_->tree || !elements_->tree) return QMainWindow::eventFilter(watched, event);
  const bool tree = watched == templates_->tree || watched == elements_->tree;
  const bool viewport =
      watched == templates_->tree->viewport() || watched == elements_->tree->viewport();
  if (viewport && event->type() == QEvent::MouseButtonPress) {
    // A right click opens the popup for the node under the mouse without selecting it.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
    PanelOf(watched).keyboard_move = false;
  }
  // A library's check box is ticked without selecting the library, so that several can be
  // ticked; selecting a node with the mouse then resets the ticks to its library.
  if (watched == elements_->tree->viewport() &&
      (event->type() == QEvent::MouseButtonPress ||
       event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QTreeWidgetItem* item = elements_->tree->itemAt(mouse->position().toPoint());
    if (mouse->button() == Qt::LeftButton && IsLibraryNode(item) &&
        CheckIndicatorRect(item).contains(mouse->position().toPoint())) {
      if (event->type() == QEvent::MouseButtonPress) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      }
      return true;
    }
  }
  if ((watched == template_editor_ || watched == element_content_) &&
      event->type() == QEvent::FocusIn) {
    editor_menu_target_ = static_cast<QPlainTextEdit*>(watched);
  }
  if (tree && event->type() == QEvent::KeyPress) {
    Panel& panel = PanelOf(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys typed into a label being renamed are the editor's.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != panel.tree && panel.tree->isAncestorOf(focus)) return false;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
      case Qt::Key_S:
        if (ctrl) {
          Save(panel);
          return true;
        }
        break;
      case Qt::Key_End:
        NewItem(panel, false);
        return true;
      case Qt::Key_Home:
        NewLibrary(panel);
        return true;
      case Qt::Key_Delete:
        Delete(panel);
        return true;
      case Qt::Key_F3:
        Find(panel, true);
        return true;
      case Qt::Key_F4:
        Find(panel, false);
        return true;
      case Qt::Key_F5:
        if (QTreeWidgetItem* current = panel.tree->currentItem()) {
          panel.keyboard_move = true;  // the ticks stay as they are
          OnCurrentItemChanged(panel, current, current);
          panel.keyboard_move = false;
        }
        return true;
      case Qt::Key_Space:
        if (!panel.element) {
          SetTemplateText("");
          SetStatus(QStringLiteral("已清除模板内容（尚未保存前，欲恢复最近保存的内容，请右键菜单刷新）"));
          return true;
        }
        break;
      default:
        break;
    }
    panel.keyboard_move = true;
    QTimer::singleShot(0, this, [&panel] { panel.keyboard_move = false; });
  }
  return QMainWindow::eventFilter(watched, event);
}

QRect Workbench::CheckIndicatorRect(QTreeWidgetItem* item) const {
  QTreeWidget* tree = elements_->tree;
  QStyleOptionViewItem option;
  option.initFrom(tree);
  option.rect = tree->visualItemRect(item);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
  option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(16, 16);
  option.icon = item->icon(0);
  option.text = item->text(0);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.checkState = item->checkState(0);
  return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
}

std::vector<std::string> Workbench::CheckedElementLibraries() const {
  std::vector<std::string> names;
  for (int i = 0; i < elements_->tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = elements_->tree->topLevelItem(i);
    if (library->checkState(0) == Qt::Checked) names.push_back(S(library->text(0)));
  }
  return names;
}

}  // namespace brenvo
