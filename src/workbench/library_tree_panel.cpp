#include "workbench/library_tree_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/settings_store.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/desktop.h"
#include "workbench/recovery_dialog.h"

namespace brenvo {
namespace {

using ui::Dialogs;
using ui::Q;
using ui::S;

constexpr int kBookmarkRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kTreeWidth = 230;

// Editors and message boxes break lines on LF alone.
QString Shown(std::string_view text) { return Q(WithLf(text)); }

bool IsLibraryNode(const QTreeWidgetItem* item) { return item && !item->parent(); }

QString TimeOfDay() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// The selected node of each tree in section "主界面": its position among the tree's nodes,
// and, found again after libraries moved, its library's name and its record's bookmark.
constexpr const char* kElementSelectionKeys[] = {"元素树选中项", "元素树选中库", "元素树选中记录"};
constexpr const char* kTemplateSelectionKeys[] = {"模板树选中项", "模板树选中库", "模板树选中记录"};
// The ticked element libraries: by position and by name.
constexpr const char* kCheckedIndicesKey = "被选中元素库";
constexpr const char* kCheckedNamesKey = "被选中元素库名";

NodeKey KeyOf(const QTreeWidgetItem* item) {
  if (!item) return {};
  if (IsLibraryNode(item)) return {S(item->text(0)), kNoBookmark};
  return {S(item->parent()->text(0)), item->data(0, kBookmarkRole).toLongLong()};
}

}  // namespace

LibraryTreePanel::LibraryTreePanel(LibraryKind kind, LibraryStore& store, Host host,
                                   QWidget* parent)
    : QFrame(parent),
      element_(kind == LibraryKind::kElement),
      store_(store),
      definition_(element_ ? ElementStoreDefinition() : TemplateStoreDefinition()),
      host_(std::move(host)) {
  Build();
  SetToolTips();
}

// The tree and its model go after this part of the panel is gone; their last signals (the
// model's reset among them) must reach nothing of it.
LibraryTreePanel::~LibraryTreePanel() {
  tree_->model()->disconnect(this);
  tree_->disconnect(this);
}

QString LibraryTreePanel::Noun(const char* template_text) const {
  return Q(ForTree(template_text, element_));
}

// --- Building ---

void LibraryTreePanel::Build() {
  auto name = [this](const char* template_name) { return Noun(template_name); };
  setObjectName(name("分组框模板"));
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 2, 4, 4);
  outer->setSpacing(2);
  header_ = new QLabel(
      element_
          ? QStringLiteral(
                " ② (元素库) - 创建元素，当前选中的元素库下的元素即为活动元素，可被模板直接引用。"
                "库中的每个‘内容分块型’元素均可引用同库中其他元素")
          : QStringLiteral(
                " ① (模板库) - "
                "创建模板，可引用当前元素库中的元素。要随机选择模板生成，请选中模板库节点，"
                "库下的模板将被随机选择用于生成文章"));
  header_->setObjectName(name("标签模板"));
  header_->setStyleSheet(QStringLiteral("QLabel { color: #1d4f91; padding: 3px 2px; }"));
  outer->addWidget(header_);

  body_ = new QWidget;
  auto* body = new QHBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(4);
  outer->addWidget(body_, 1);

  auto* left = new QWidget;
  left->setFixedWidth(kTreeWidth);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  find_bar_ = new QWidget;
  auto* find_row = new QHBoxLayout(find_bar_);
  find_row->setContentsMargins(0, 0, 0, 0);
  find_row->setSpacing(2);
  find_box_ =
      ui::Named(new QLineEdit(QStringLiteral("输入欲查找项目名称")), S(name("编辑框查找模板")));
  find_button_ = ui::Named(new QPushButton(QStringLiteral("查找")), S(name("按钮查找模板")));
  find_button_->setContextMenuPolicy(Qt::CustomContextMenu);
  find_row->addWidget(find_box_, 1);
  find_row->addWidget(find_button_);
  find_bar_->hide();
  column->addWidget(find_bar_);

  strip_ = ui::Named(new QWidget, S(name("图片框模板")));
  auto* strip = new QHBoxLayout(strip_);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(2);
  auto tool = [&](const char* template_name, QStyle::StandardPixmap icon) {
    auto* button = ui::Named(new QToolButton, S(name(template_name)));
    button->setIcon(style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    strip->addWidget(button);
    return button;
  };
  new_library_ = tool("图形模板库", QStyle::SP_FileDialogNewFolder);
  new_item_ = tool("图形模板", QStyle::SP_FileIcon);
  remove_ = tool("图形删除模板", QStyle::SP_TrashIcon);
  undo_ = tool("图形撤销模板", QStyle::SP_ArrowBack);
  save_ = tool("图形保存模板", QStyle::SP_DialogSaveButton);
  find_ = tool("图形查找模板", QStyle::SP_FileDialogContentsView);
  save_->setEnabled(false);
  strip->addStretch(1);
  column->addWidget(strip_);

  tree_ = ui::Named(new QTreeWidget, S(name("模板树")));
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  if (element_) tree_->setMouseTracking(true);
  tree_->installEventFilter(this);
  tree_->viewport()->installEventFilter(this);
  column->addWidget(tree_, 1);
  body->addWidget(left);

  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
  connect(tree_, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
  connect(tree_, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { OnItemExpansion(item, true); });
  connect(tree_, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { OnItemExpansion(item, false); });
  connect(tree_, &QWidget::customContextMenuRequested, this, &LibraryTreePanel::ShowTreeMenu);
  QAbstractItemModel* model = tree_->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, &LibraryTreePanel::NodesChanged);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &LibraryTreePanel::NodesChanged);
  connect(model, &QAbstractItemModel::dataChanged, this, &LibraryTreePanel::NodesChanged);
  connect(model, &QAbstractItemModel::modelReset, this, &LibraryTreePanel::NodesChanged);
  connect(tree_, &QTreeWidget::currentItemChanged, this, &LibraryTreePanel::NodesChanged);
  connect(new_item_, &QToolButton::clicked, this, [this] { NewItem(false); });
  connect(new_item_, &QWidget::customContextMenuRequested, this, [this] { NewItem(true); });
  connect(new_library_, &QToolButton::clicked, this, &LibraryTreePanel::NewLibrary);
  connect(remove_, &QToolButton::clicked, this, &LibraryTreePanel::Delete);
  connect(remove_, &QWidget::customContextMenuRequested, this,
          &LibraryTreePanel::DeleteButtonRightClick);
  connect(undo_, &QToolButton::clicked, this, &LibraryTreePanel::Undo);
  connect(undo_, &QWidget::customContextMenuRequested, this, &LibraryTreePanel::OpenRecovery);
  connect(save_, &QToolButton::clicked, this, [this] { Save(); });
  connect(find_, &QToolButton::clicked, this, &LibraryTreePanel::ToggleFindBar);
  connect(find_button_, &QPushButton::clicked, this, [this] { Find(true); });
  connect(find_button_, &QWidget::customContextMenuRequested, this, [this] { Find(false); });
  connect(find_box_, &QLineEdit::returnPressed, this, [this] { Find(true); });
}

void LibraryTreePanel::SetToolTips() {
  const std::pair<const char*, const char*> tips[] = {
      {"图形模板", "在当前模板库下新建模板\n◆ 右击：以当前选中模板为蓝本新建\n◆ 快捷键：End"},
      {"图形模板库",
       "新建模板库，模板库下可新建模板\n◆ "
       "当生成文章时，选中模板库节点，将随机调用该库下的全部模板\n"
       "◆ 欲固定调用单个模板，请明确选中某一个模板\n◆ 快捷键：Home"},
      {"图形删除模板",
       "删除选中模板或模板库\n◆ 快捷键：Del\n◆ 右击：删除选中模板库下全部模板\n"
       "◆ Ctrl+右击：删除全部模板库（整个模板树）"},
      {"图形撤销模板", "撤销刚才删除的模板\n◆ 右键可恢复更多已删除记录"},
      {"图形保存模板", "保存选中模板新做出的内容修改\n◆ 快捷键：Ctrl+S"},
      {"图形查找模板", "打开或关闭快速查找栏"},
      {"编辑框查找模板", "输入欲查找模板或模板库的节点名，回车或单击查找按钮即可查找"},
      {"按钮查找模板", "单击向下查找(F3键)，右击向上查找(F4键)"}};
  for (const auto& [name, tip] : tips) {
    if (auto* widget = findChild<QWidget*>(Noun(name))) widget->setToolTip(Noun(tip));
  }
  if (element_) {
    new_library_->setToolTip(
        QStringLiteral("新建元素库，元素库下可新建元素\n◆ 元素内容里可套用其他元素的名称"));
  }
}

void LibraryTreePanel::SetEditor(QWidget* widget, RecordEditor* editor) {
  editor_ = editor;
  static_cast<QHBoxLayout*>(body_->layout())->addWidget(widget, 1);
  // Ctrl+S saves wherever the focus is in the panel: the tree, or any box of the editor.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  save->setContext(Qt::WidgetWithChildrenShortcut);
  connect(save, &QShortcut::activated, this, [this] { Save(); });
}

QTreeWidgetItem* LibraryTreePanel::MakeLibraryNode(const std::string& name) const {
  auto* library = new QTreeWidgetItem(QStringList{Q(name)});
  library->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  library->setData(0, kNameRole, Q(name));
  library->setFlags(library->flags() | Qt::ItemIsEditable);
  if (element_) library->setCheckState(0, Qt::Unchecked);
  return library;
}

QTreeWidgetItem* LibraryTreePanel::MakeItemNode(const std::string& name, Bookmark bookmark) const {
  auto* child = new QTreeWidgetItem(QStringList{Q(name)});
  child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  child->setData(0, kBookmarkRole, QVariant::fromValue<qlonglong>(bookmark));
  child->setData(0, kNameRole, Q(name));
  child->setFlags((child->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsUserCheckable);
  return child;
}

std::optional<Bookmark> LibraryTreePanel::AddRecord(const std::string& library,
                                                    const LibraryRecord& record) {
  return element_ ? AddElementRecord(store_, library, record)
                  : AddTemplateRecord(store_, library, record.name, record.content);
}

// --- Layout, locking, settings ---

int LibraryTreePanel::HeaderHeight() const { return header_->sizeHint().height(); }

void LibraryTreePanel::SetBodyVisible(bool visible) { body_->setVisible(visible); }

void LibraryTreePanel::SetLocked(bool locked) {
  tree_->setEnabled(!locked);
  strip_->setEnabled(!locked);
}

void LibraryTreePanel::SaveSelection(SettingsStore& settings) const {
  const char* const* keys = element_ ? kElementSelectionKeys : kTemplateSelectionKeys;
  QTreeWidgetItem* current = tree_->currentItem();
  const NodeKey key = KeyOf(current);
  settings.WriteNumber(keys[0], std::max(0, NodeIndex(current)));
  settings.WriteText(keys[1], key.library);
  settings.WriteNumber(keys[2], key.bookmark);
}

// The selection is found again by library name: positions change when libraries come, go
// or are renamed. The position is still read from a settings file that has no names yet.
void LibraryTreePanel::RestoreSelection(SettingsStore& settings) {
  const char* const* keys = element_ ? kElementSelectionKeys : kTemplateSelectionKeys;
  const std::int64_t index = settings.ReadNumber(keys[0], 0);
  const NodeKey saved{settings.ReadText(keys[1], ""), settings.ReadNumber(keys[2], 0)};
  const auto nodes = Nodes();
  if (nodes.empty()) return;
  std::vector<NodeKey> keyed;
  keyed.reserve(nodes.size());
  for (QTreeWidgetItem* node : nodes) keyed.push_back(KeyOf(node));
  SelectNode(nodes[NodeToRestore(keyed, saved, index)]);
}

void LibraryTreePanel::SaveChecks(SettingsStore& settings) const {
  std::vector<int> checked;
  std::vector<std::string> checked_names;
  const auto nodes = Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (IsLibraryNode(nodes[i]) && nodes[i]->checkState(0) == Qt::Checked) {
      checked.push_back(static_cast<int>(i));
      checked_names.push_back(S(nodes[i]->text(0)));
    }
  }
  settings.WriteText(kCheckedIndicesKey, FormatNodeIndices(checked));
  settings.WriteText(kCheckedNamesKey, FormatLibraryNames(checked_names));
}

void LibraryTreePanel::RestoreChecks(SettingsStore& settings) {
  const std::vector<std::string> checked_names =
      ParseLibraryNames(settings.ReadText(kCheckedNamesKey, ""));
  const std::vector<int> checked_indices =
      checked_names.empty() ? ParseNodeIndices(settings.ReadText(kCheckedIndicesKey, ""))
                            : std::vector<int>{};
  if (checked_names.empty() && checked_indices.empty()) return;
  const auto nodes = Nodes();
  ChangingTree changing(changing_);
  for (QTreeWidgetItem* node : nodes) {
    if (IsLibraryNode(node)) node->setCheckState(0, Qt::Unchecked);
  }
  for (QTreeWidgetItem* node : nodes) {
    if (IsLibraryNode(node) && std::find(checked_names.begin(), checked_names.end(),
                                         S(node->text(0))) != checked_names.end()) {
      node->setCheckState(0, Qt::Checked);
    }
  }
  for (int index : checked_indices) {
    if (index >= 0 && static_cast<std::size_t>(index) < nodes.size() &&
        IsLibraryNode(nodes[index])) {
      nodes[index]->setCheckState(0, Qt::Checked);
    }
  }
}

std::vector<std::string> LibraryTreePanel::CheckedLibraries() const {
  std::vector<std::string> names;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = tree_->topLevelItem(i);
    if (library->checkState(0) == Qt::Checked) names.push_back(S(library->text(0)));
  }
  return names;
}

std::vector<std::string> LibraryTreePanel::ActiveLibraries() const {
  std::vector<std::string> names = CheckedLibraries();
  if (names.empty() && selection_.item) names.push_back(selection_.library);
  return names;
}

QTreeWidgetItem* LibraryTreePanel::LibraryNode(const std::string& library) const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = tree_->topLevelItem(i);
    if (S(node->text(0)) == library) return node;
  }
  return nullptr;
}

std::vector<std::string> LibraryTreePanel::ItemNames(const std::string& library) const {
  std::vector<std::string> names;
  if (QTreeWidgetItem* node = LibraryNode(library)) {
    names.reserve(static_cast<std::size_t>(node->childCount()));
    for (int i = 0; i < node->childCount(); ++i) names.push_back(S(node->child(i)->text(0)));
  }
  return names;
}

void LibraryTreePanel::AppendItemNode(const std::string& library, const std::string& name,
                                      Bookmark bookmark) {
  QTreeWidgetItem* node = LibraryNode(library);
  if (node == nullptr) return;
  {
    ChangingTree changing(changing_);
    node->addChild(MakeItemNode(name, bookmark));
  }
  // The library's info shows its count of records: it counts the new one at once.
  if (selection_.item == node && selection_.is_library) LoadSelection();
}

void LibraryTreePanel::ExpandLibrary(const std::string& library) {
  if (QTreeWidgetItem* node = LibraryNode(library)) node->setExpanded(true);
}

void LibraryTreePanel::ReloadIfSelected(const std::string& library, Bookmark bookmark) {
  if (selection_.item && !selection_.is_library && selection_.library == library &&
      selection_.bookmark == bookmark) {
    LoadSelection();
  }
}

std::optional<RecordAddress> LibraryTreePanel::SelectedRecord() const {
  if (!selection_.item || selection_.is_library) return std::nullopt;
  return RecordAddress{selection_.library, selection_.bookmark};
}

// --- Filling and selecting ---

void LibraryTreePanel::Open(const std::filesystem::path& home) {
  if (auto message = PrepareStore(store_, definition_, home)) {
    Dialogs::Inform(window(), Q(*message));
  }
  Fill();
}

std::vector<QTreeWidgetItem*> LibraryTreePanel::Nodes() const {
  std::vector<QTreeWidgetItem*> nodes;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = tree_->topLevelItem(i);
    nodes.push_back(library);
    for (int j = 0; j < library->childCount(); ++j) nodes.push_back(library->child(j));
  }
  return nodes;
}

int LibraryTreePanel::NodeIndex(QTreeWidgetItem* item) const {
  if (!item) return -1;
  int index = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = tree_->topLevelItem(i);
    if (library == item) return index;
    ++index;
    if (item->parent() == library) return index + library->indexOfChild(item);
    index += library->childCount();
  }
  return -1;
}

void LibraryTreePanel::Fill() {
  ChangingTree changing(changing_);
  tree_->clear();
  SettingsStore& settings = *host_.settings;
  for (const std::string& name : store_.ListLibraries()) {
    QTreeWidgetItem* library = MakeLibraryNode(name);
    tree_->addTopLevelItem(library);
    const auto records = ListLiveRecords(store_, name);
    if (!records) continue;
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(records->size()));
    for (const LiveRecord& record : *records) {
      children.push_back(MakeItemNode(record.name, record.bookmark));
    }
    library->addChildren(children);
    settings.SelectSection(element_ ? "元素树扩展" : "模板树扩展");
    if (settings.ReadBool(name, false)) library->setExpanded(true);
  }
}

void LibraryTreePanel::Reload() {
  const TreeSelection was = selection_;
  selection_ = TreeSelection();
  Fill();
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = tree_->topLevelItem(i);
    if (S(library->text(0)) != was.library) continue;
    if (was.is_library) {
      SelectNode(library);
      return;
    }
    for (int j = 0; j < library->childCount(); ++j) {
      if (library->child(j)->data(0, kBookmarkRole).toLongLong() == was.bookmark) {
        SelectNode(library->child(j));
        return;
      }
    }
  }
}

void LibraryTreePanel::SelectNode(QTreeWidgetItem* item) {
  if (!item) return;
  if (item->parent() && !item->parent()->isExpanded()) {
    ChangingTree changing(changing_);
    item->parent()->setExpanded(true);
  }
  if (tree_->currentItem() == item) {
    OnCurrentItemChanged(item);
  } else {
    tree_->setCurrentItem(item);
  }
  tree_->scrollToItem(item);
}

void LibraryTreePanel::ResetChecks(QTreeWidgetItem* library_item) {
  ChangingTree changing(changing_);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* library = tree_->topLevelItem(i);
    library->setCheckState(0, library == library_item ? Qt::Checked : Qt::Unchecked);
  }
}

void LibraryTreePanel::OnCurrentItemChanged(QTreeWidgetItem* current) {
  if (changing_ > 0 && !selection_.filling) return;
  // Selecting a node with the mouse ticks its library alone.
  if (element_ && !keyboard_move_ && current) {
    ResetChecks(IsLibraryNode(current) ? current : current->parent());
  }
  if (selection_.skip_next) {
    selection_.skip_next = false;
    return;
  }
  if (!selection_.filling && !CheckUnsaved()) return;
  RefreshSelection(current);
  if (!selection_.filling) LoadSelection();
  selection_.filling = false;
}

void LibraryTreePanel::RefreshSelection(QTreeWidgetItem* item) {
  TreeSelection& selection = selection_;
  selection.item = item;
  selection.is_library = IsLibraryNode(item);
  selection.library_item = item ? (selection.is_library ? item : item->parent()) : nullptr;
  selection.text = item ? S(item->text(0)) : std::string();
  selection.bookmark =
      item && !selection.is_library ? item->data(0, kBookmarkRole).toLongLong() : kNoBookmark;
  selection.library = selection.library_item ? S(selection.library_item->text(0)) : std::string();
  save_->setEnabled(item && !selection.is_library);
}

void LibraryTreePanel::LoadSelection() {
  if (!selection_.item) return;
  if (selection_.is_library) {
    std::size_t count = 0;
    if (store_.OpenLibrary(selection_.library)) count = store_.RecordCount();
    editor_->ShowLibrary(selection_.library, count);
    return;
  }
  if (!store_.OpenLibrary(selection_.library) || !store_.GoToBookmark(selection_.bookmark)) return;
  editor_->Load(store_, selection_.library, selection_.bookmark);
}

// --- Saving and asking to save ---

bool LibraryTreePanel::CheckUnsaved() {
  TreeSelection& selection = selection_;
  if (!selection.item || selection.is_library) return true;
  if (!store_.OpenLibrary(selection.library) || !store_.GoToBookmark(selection.bookmark)) {
    return true;
  }
  if (!editor_->Changed(store_)) return true;
  const auto answer =
      Dialogs::Ask(window(), Shown(UnsavedQuestion(element_, selection.library, selection.text)),
                   {}, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) {
    Save();
    return true;
  }
  if (answer == QMessageBox::No) return true;
  selection.skip_next = true;
  QTreeWidgetItem* back = selection.item;
  QTimer::singleShot(0, this, [this, back] {
    tree_->setCurrentItem(back);
    // When the tree did not move away after all, nothing arrives to take the flag.
    if (tree_->currentItem() == back) selection_.skip_next = false;
  });
  return false;
}

bool LibraryTreePanel::Save() {
  if (!selection_.item) {
    Dialogs::Inform(window(), Noun("请先选中一个模板库或模板！"));
    return false;
  }
  if (selection_.is_library) return false;
  const bool saved = editor_->Save(store_, selection_.library, selection_.bookmark);
  if (element_) {
    host_.show_status(saved ? QStringLiteral("已保存元素！") : QStringLiteral("保存元素失败！"));
  } else {
    host_.show_status(saved ? QStringLiteral("已保存目标") : QStringLiteral("保存目标失败！"));
  }
  return saved;
}

// --- New items and libraries ---

void LibraryTreePanel::NewItem(bool based_on_current) {
  if (!selection_.item) {
    Dialogs::Inform(window(), Noun("请先选中一个模板库或模板！"));
    return;
  }
  if (!CheckUnsaved()) return;
  QTreeWidgetItem* library = selection_.library_item;
  const std::string library_name = selection_.library;
  if (!store_.OpenLibrary(library_name)) {
    Dialogs::Inform(window(), Q(definition_.add_failure_message));
    return;
  }
  LibraryRecord record = editor_->NewRecord(based_on_current);
  record.name = NewItemName(element_ ? "元素" : "模板", store_.RecordCount());
  const std::optional<Bookmark> bookmark = AddRecord(library_name, record);
  if (!bookmark) {
    Dialogs::Inform(window(), Q(definition_.add_failure_message));
    return;
  }
  if (element_) library->setExpanded(true);
  QTreeWidgetItem* child = MakeItemNode(record.name, *bookmark);
  {
    ChangingTree changing(changing_);
    library->addChild(child);
    library->setExpanded(true);
  }
  selection_.filling = true;
  SelectNode(child);
  selection_.filling = false;
  editor_->ShowNew(store_, library_name, *bookmark, record);
  tree_->editItem(child, 0);
}

void LibraryTreePanel::NewLibrary() {
  std::string message;
  const auto name = CreateNumberedLibrary(store_, definition_, &message);
  if (!name) {
    Dialogs::Inform(window(), Q(message));
    return;
  }
  QTreeWidgetItem* library = MakeLibraryNode(*name);
  {
    ChangingTree changing(changing_);
    tree_->insertTopLevelItem(LibraryPosition(*name), library);
  }
  SelectNode(library);
}

int LibraryTreePanel::LibraryPosition(const std::string& name) const {
  const std::vector<std::string>& names = store_.ListLibraries();
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? tree_->topLevelItemCount() : static_cast<int>(at - names.begin());
}

void LibraryTreePanel::MoveLibraryNode(QTreeWidgetItem* library) {
  const int from = tree_->indexOfTopLevelItem(library);
  const int to = LibraryPosition(S(library->text(0)));
  if (from < 0 || from == to || to >= tree_->topLevelItemCount()) return;
  QTreeWidgetItem* current = tree_->currentItem();
  const bool expanded = library->isExpanded();
  {
    ChangingTree changing(changing_);
    tree_->takeTopLevelItem(from);
    tree_->insertTopLevelItem(to, library);
    library->setExpanded(expanded);
    if (current) tree_->setCurrentItem(current);
  }
  if (current) tree_->scrollToItem(current);
}

// --- Deleting and restoring ---

void LibraryTreePanel::Delete() {
  QTreeWidgetItem* item = selection_.item;
  if (!item) {
    Dialogs::Inform(window(), Noun("请先选中一个模板库或模板！"));
    return;
  }
  const bool library = selection_.is_library;
  if (library && Dialogs::Ask(window(),
                              Noun("确定要删除当前选中的模板库") + QStringLiteral("“") +
                                  Q(selection_.library) + QStringLiteral("”") +
                                  Noun("吗？这将包括其下的全部模板"),
                              {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  host_.show_status(QStringLiteral("正在删除.."));
  bool deleted;
  if (library) {
    deleted = store_.DeleteLibrary(selection_.library);
  } else {
    deleted = DeleteRecordAt(store_, selection_.library, selection_.bookmark);
    if (deleted) {
      undo_list_.Push({selection_.library, S(TimeOfDay()), selection_.bookmark, selection_.text});
    }
  }
  if (!deleted) {
    host_.show_status(QStringLiteral("删除") + Noun(library ? "模板库" : "模板") +
                      QStringLiteral("失败！"));
    return;
  }
  QTreeWidgetItem* neighbour = nullptr;
  if (library) {
    const int index = tree_->indexOfTopLevelItem(item);
    neighbour = tree_->topLevelItem(index + 1);
    if (!neighbour && index > 0) neighbour = tree_->topLevelItem(index - 1);
  } else {
    QTreeWidgetItem* parent = item->parent();
    const int index = parent->indexOfChild(item);
    neighbour = parent->child(index + 1);
    if (!neighbour) neighbour = index > 0 ? parent->child(index - 1) : parent;
  }
  // The deleted record has nothing left to save.
  selection_.item = nullptr;
  if (neighbour) {
    SelectNode(neighbour);
  } else {
    RefreshSelection(nullptr);
  }
  {
    ChangingTree changing(changing_);
    delete item;
  }
  if (!tree_->currentItem()) RefreshSelection(nullptr);
  host_.show_status(QStringLiteral("删除成功！"));
}

void LibraryTreePanel::DeleteButtonRightClick() {
  const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
  if (ctrl) {
    if (Dialogs::Ask(window(),
                     Noun("你真的打算删除【全部模板库】也就是整个模板树吗？如果你是不小心点的，"
                          "赶紧点取消，不然回天乏术！"),
                     {}, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
      return;
    }
    store_.DeleteAllLibraries();
    selection_.item = nullptr;
    {
      ChangingTree changing(changing_);
      tree_->clear();
    }
    RefreshSelection(nullptr);
    editor_->Clear();
    return;
  }
  if (!selection_.item) {
    Dialogs::Inform(window(), Noun("请先选中一个模板库或模板！"));
    return;
  }
  if (!selection_.is_library) {
    Dialogs::Inform(window(),
                    Noun("删除按钮：\n\n1、左击它，删除当前选中模板或模板库。删除模板库时连带其下的"
                         "模板一起删除！\n\n"
                         "2、右击它，清空当前选中模板库下全部模板，模板库节点本身不受影响\n\n"
                         "3、按住Ctrl并右击它，将删除全部模板库，也就是整个模板树！"));
    return;
  }
  if (Dialogs::Ask(window(), Noun("确定要清空【当前选中模板库】下的全部模板吗？"), {},
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  if (!store_.OpenLibrary(selection_.library) || !store_.ClearLibrary()) {
    host_.show_status(QStringLiteral("删除") + Noun("模板") + QStringLiteral("失败！"));
    return;
  }
  {
    ChangingTree changing(changing_);
    qDeleteAll(selection_.library_item->takeChildren());
  }
  LoadSelection();
}

void LibraryTreePanel::Undo() {
  switch (CheckUndo(undo_list_, selection_.library)) {
    case UndoCheck::kNothingToUndo:
      Dialogs::Inform(
          window(), Noun("目前还没有已被删除的模板记录可供恢复！想要恢复更多记录时可以右击本按钮"));
      return;
    case UndoCheck::kOtherLibrary:
      Dialogs::Inform(window(), Noun("程序检测到当前模板选定不在【要恢复的模板所在模板库】范围内。"
                                     "请先选定要恢复模板所在模板库！\n\n模板库名：") +
                                    Q(undo_list_.Newest().library));
      return;
    case UndoCheck::kReady:
      break;
  }
  const UndoEntry entry = undo_list_.Newest();
  if (!UndeleteRecordAt(store_, entry.library, entry.bookmark)) {
    Dialogs::Inform(window(),
                    Noun("恢复记录失败！请重试！如果屡试不行，请千万不要关闭程序，然后右击模板库，"
                         "将定位到的edb文件和相同名称的edt文件一起复制压缩发给Brenvo找回数据！"));
    return;
  }
  QTreeWidgetItem* child = MakeItemNode(entry.name, entry.bookmark);
  {
    ChangingTree changing(changing_);
    selection_.library_item->addChild(child);
  }
  undo_list_.DropNewest();
  SelectNode(child);
}

void LibraryTreePanel::OpenRecovery() {
  if (undo_list_.Empty()) {
    Dialogs::Inform(window(), Noun("目前还没有更多已被删除的模板记录可供恢复！"));
    return;
  }
  RecoveryDialog dialog(element_, store_, undo_list_.Entries(), window());
  connect(&dialog, &RecoveryDialog::RestartRequested, this, [this] {
    if (host_.restart) host_.restart();
  });
  dialog.exec();
}

// --- Editing in place: expansion, ticks, names ---

void LibraryTreePanel::OnItemExpansion(QTreeWidgetItem* item, bool expanded) {
  if (changing_ > 0 || !IsLibraryNode(item)) return;
  SettingsStore& settings = *host_.settings;
  settings.SelectSection(element_ ? "元素树扩展" : "模板树扩展");
  settings.WriteBool(S(item->text(0)), expanded);
}

void LibraryTreePanel::OnItemChanged(QTreeWidgetItem* item) {
  if (changing_ > 0) return;
  if (item->text(0) != item->data(0, kNameRole).toString()) {
    Rename(item);
    return;
  }
  if (element_ && !IsLibraryNode(item) && item->checkState(0) == Qt::Checked) {
    {
      ChangingTree changing(changing_);
      item->setData(0, Qt::CheckStateRole, QVariant());
    }
    Dialogs::Inform(
        window(),
        QStringLiteral(
            "请打勾元素库节点。可以打勾多个元素库。所有被打勾的元素库，其下元素可被当前模板调用！"
            "当没有元素库被打勾时，将使用现行选定的元素库进行预览生成"));
  }
}

void LibraryTreePanel::Rename(QTreeWidgetItem* item) {
  const QString old_name = item->data(0, kNameRole).toString();
  const QString new_name = item->text(0);
  auto revert = [&] {
    ChangingTree changing(changing_);
    item->setText(0, old_name);
  };
  if (new_name.isEmpty() || new_name == old_name) {
    revert();
    host_.show_status(QStringLiteral("放弃改名或名称相同！"));
    return;
  }
  bool renamed;
  const bool library = IsLibraryNode(item);
  if (library) {
    renamed = store_.RenameLibrary(S(old_name), S(new_name));
  } else {
    const std::string library_name = S(item->parent()->text(0));
    renamed = store_.OpenLibrary(library_name) &&
              store_.GoToBookmark(item->data(0, kBookmarkRole).toLongLong()) &&
              store_.WriteField(1, S(new_name));
  }
  if (!renamed) {
    revert();
    QString message = QStringLiteral("改名失败！请检查字符是否合法");
    if (library) message += Noun("（这是模板库，不允许名称重复）");
    host_.show_status(message);
    return;
  }
  {
    ChangingTree changing(changing_);
    item->setData(0, kNameRole, new_name);
  }
  if (library) {
    undo_list_.RenameLibrary(S(old_name), S(new_name));
    SettingsStore& settings = *host_.settings;
    settings.SelectSection(element_ ? "元素树扩展" : "模板树扩展");
    settings.WriteBool(S(new_name), item->isExpanded());
  }
  if (selection_.item == item) selection_.text = S(new_name);
  if (selection_.library_item == item) selection_.library = S(new_name);
  if (library) {
    // The library takes the place of its new name, as it will after a restart; its info
    // text names it anew. Afterwards: the label's editor is still handing over its text.
    QTimer::singleShot(0, this, [this, new_name] {
      for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree_->topLevelItem(i);
        if (node->data(0, kNameRole).toString() != new_name) continue;
        MoveLibraryNode(node);
        if (selection_.item == node) LoadSelection();
        break;
      }
    });
  }
  host_.show_status(QStringLiteral("已保存新名称！"));
}

// --- Find ---

void LibraryTreePanel::ToggleFindBar() {
  find_bar_->setVisible(!find_bar_->isVisible());
  if (find_bar_->isVisible()) {
    find_box_->setFocus();
    find_box_->selectAll();
  }
}

void LibraryTreePanel::Find(bool downward) {
  if (!find_bar_->isVisible()) find_bar_->show();
  const QString needle = find_box_->text();
  const auto nodes = Nodes();
  const int selected = NodeIndex(tree_->currentItem());
  const auto found = FindNode(
      nodes.size(), selected >= 0 ? std::optional<std::size_t>(selected) : std::nullopt,
      downward ? FindDirection::kDown : FindDirection::kUp,
      [&](std::size_t i) { return nodes[i]->text(0).contains(needle, Qt::CaseSensitive); });
  if (!found) {
    Dialogs::Show(window(), QStringLiteral("完全找不到！"));
    return;
  }
  keyboard_move_ = false;
  SelectNode(nodes[*found]);
}

// --- Popup menu ---

void LibraryTreePanel::ShowTreeMenu(const QPoint& position) {
  QTreeWidgetItem* item = tree_->itemAt(position);
  if (!item) return;
  if (IsLibraryNode(item)) {
    // The library's file is shown to the user, to copy or to send when something went wrong.
    ui::LocateFileOrSay(this, store_.DatabaseFile(S(item->text(0))));
    return;
  }
  std::vector<LibraryRecord>& clipboard = *host_.clipboard;
  const std::string library = S(item->parent()->text(0));
  const Bookmark bookmark = item->data(0, kBookmarkRole).toLongLong();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("树型框菜单"));
  auto read_item = [&]() -> std::optional<LibraryRecord> {
    if (!store_.OpenLibrary(library) || !store_.GoToBookmark(bookmark)) return std::nullopt;
    const auto fields = store_.ReadAllFields();
    if (!fields || fields->size() < 2) return std::nullopt;
    LibraryRecord copied{FieldText((*fields)[0]), FieldText((*fields)[1]), 0, {}};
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
  menu.addAction(QStringLiteral("复制项目"), this, [&] {
    if (auto copied = read_item()) {
      clipboard = {*copied};
      host_.show_status(QStringLiteral("已复制该项目！可在任何节点粘贴或新建并粘贴"));
    }
  });
  menu.addAction(QStringLiteral("复制项目（追加）"), this, [&] {
    if (auto copied = read_item()) {
      clipboard.push_back(*copied);
      host_.show_status(QStringLiteral("已追加复制该项目！可在批量粘贴为新建"));
    }
  });
  menu.addSeparator();
  QAction* paste_current = menu.addAction(QStringLiteral("粘贴项目（当前）"), this, [&] {
    const LibraryRecord& copied = clipboard.back();
    if (!store_.OpenLibrary(library) || !store_.GoToBookmark(bookmark)) return;
    store_.WriteField(1, copied.name);
    store_.WriteField(2, copied.content);
    if (element_) {
      store_.WriteField(3, static_cast<std::int64_t>(copied.kind));
      store_.WriteField(4, copied.settings);
    }
    if (selection_.item == item) LoadSelection();
  });
  QAction* paste_new =
      menu.addAction(QStringLiteral("粘贴项目（新建 %1 个）").arg(clipboard.size()), this, [&] {
        QTreeWidgetItem* library_item = item->parent();
        for (const LibraryRecord& copied : clipboard) {
          const std::optional<Bookmark> added = AddRecord(library, copied);
          if (!added) {
            Dialogs::Inform(window(), Q(definition_.add_failure_message));
            break;
          }
          ChangingTree changing(changing_);
          library_item->addChild(MakeItemNode(copied.name, *added));
        }
      });
  paste_current->setEnabled(!clipboard.empty());
  paste_new->setEnabled(!clipboard.empty());
  menu.addSeparator();
  menu.addAction(QStringLiteral("重新载入数据"), this, [&] {
    if (selection_.item == item) LoadSelection();
  });
  menu.exec(tree_->viewport()->mapToGlobal(position));
}

// --- Mouse and keys ---

bool LibraryTreePanel::eventFilter(QObject* watched, QEvent* event) {
  const bool viewport = watched == tree_->viewport();
  if (viewport && event->type() == QEvent::MouseButtonPress) {
    // A right click opens the popup for the node under the mouse without selecting it.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
    keyboard_move_ = false;
  }
  // A library's check box is ticked without selecting the library, so that several can be
  // ticked; selecting a node with the mouse then resets the ticks to its library.
  if (element_ && viewport &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QTreeWidgetItem* item = tree_->itemAt(mouse->position().toPoint());
    if (mouse->button() == Qt::LeftButton && IsLibraryNode(item) &&
        CheckIndicatorRect(item).contains(mouse->position().toPoint())) {
      if (event->type() == QEvent::MouseButtonPress) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      }
      return true;
    }
  }
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    // Keys typed into a label being renamed are the editor's.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != tree_ && tree_->isAncestorOf(focus)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (HandleKey(key->key(), key->modifiers() & Qt::ControlModifier)) return true;
    keyboard_move_ = true;
    QTimer::singleShot(0, this, [this] { keyboard_move_ = false; });
  }
  return QFrame::eventFilter(watched, event);
}

bool LibraryTreePanel::HandleKey(int key, bool ctrl) {
  switch (key) {
    case Qt::Key_S:
      if (!ctrl) return false;
      Save();
      return true;
    case Qt::Key_End:
      NewItem(false);
      return true;
    case Qt::Key_Home:
      NewLibrary();
      return true;
    case Qt::Key_Delete:
      Delete();
      return true;
    case Qt::Key_F3:
      Find(true);
      return true;
    case Qt::Key_F4:
      Find(false);
      return true;
    case Qt::Key_F5:
      if (QTreeWidgetItem* current = tree_->currentItem()) {
        keyboard_move_ = true;  // the ticks stay as they are
        OnCurrentItemChanged(current);
        keyboard_move_ = false;
      }
      return true;
    case Qt::Key_Space:
      if (element_) return false;
      editor_->Clear();
      host_.show_status(
          QStringLiteral("已清除模板内容（尚未保存前，欲恢复最近保存的内容，请右键菜单刷新）"));
      return true;
    default:
      return false;
  }
}

QRect LibraryTreePanel::CheckIndicatorRect(QTreeWidgetItem* item) const {
  QStyleOptionViewItem option;
  option.initFrom(tree_);
  option.rect = tree_->visualItemRect(item);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
  option.decorationSize = tree_->iconSize().isValid() ? tree_->iconSize() : QSize(16, 16);
  option.icon = item->icon(0);
  option.text = item->text(0);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.checkState = item->checkState(0);
  return tree_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree_);
}

}  // namespace brenvo
