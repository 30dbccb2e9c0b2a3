/*
 * Builds the main window: two library tree panels with their editors and a generation panel, all
 * placed by hand inside a central widget, plus the menus, the status bar and the tray icon. The
 * constructor only builds and wires widgets. The libraries are opened and the settings restored
 * later, in StartUp, which runs once on the first activation or just after the first show.
 * WorkbenchArea's resizes call ApplyLayout, which puts the generation panel at the bottom and
 * hands the rest to ComputeSplit. Closing the window, quitting from the tray and Restart all go
 * through SaveSettingsAndCloseLibraries, and closing_done_ keeps that from running a second time.
 */
#include "workbench/workbench_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "generation/output_targets.h"
#include "library/library_record_list.h"
#include "library/library_stores.h"
#include "ui/control_settings.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/window_position.h"
#include "workbench/concept_help_window.h"
#include "ui/desktop.h"
#include "workbench/element_editor_pane.h"
#include "workbench/help_pages.h"
#include "workbench/library_tree_panel.h"
#include "workbench/template_aids.h"
#include "workbench/template_editor_pane.h"
#include "workbench/tool_catalogue.h"
#include "workbench/workbench_rules.h"

namespace brenvo {
namespace {

using ui::Dialogs;
using ui::Q;
using ui::S;

// Least height of the generation panel; ApplyLayout takes the larger of this and the panel's own
// minimum size hint.
constexpr int kGenerationHeight = 128;

// Paints the window and tray icon at run time: a 64 by 64 transparent pixmap holding a blue
// rounded square with a bold white letter centred on it.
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

}  // namespace

// Lays out the upper area and the generation panel by the split state.
class WorkbenchArea : public QWidget {
 public:
  // Holds the main window only to reach its private ApplyLayout, which the friend declaration in
  // Workbench allows.
  explicit WorkbenchArea(Workbench* window) : window_(window) {}

 protected:
  // Every resize of the central area lays the panels out again, so the generation panel stays at
  // the bottom and the split is recomputed from the new height.
  void resizeEvent(QResizeEvent*) override { window_->ApplyLayout(); }

 private:
  Workbench* window_;
};

// The callbacks capture this and read the panels when they are called, not when they are built, so
// they are valid only while the window lives; each kind argument picks the template side or the
// element side.
ui::WorkbenchAccess Workbench::ToolAccess() {
  ui::WorkbenchAccess access;
  access.editor_text = [this](LibraryKind kind) {
    return kind == LibraryKind::kTemplate ? template_editor_->Text() : element_editor_->Content();
  };
  access.set_editor_text = [this](LibraryKind kind, const std::string& text) {
    if (kind == LibraryKind::kTemplate) {
      template_editor_->SetText(text);
    } else {
      // Only element content goes through FromStoredLines; template text is handed to the editor
      // unchanged.
      element_editor_->SetContent(ui::FromStoredLines(text));
    }
  };
  access.current_library = [this](LibraryKind kind) {
    return (kind == LibraryKind::kTemplate ? templates_ : elements_)->Selection().library;
  };
  access.reload_tree = [this](LibraryKind kind) {
    (kind == LibraryKind::kTemplate ? templates_ : elements_)->Reload();
  };
  access.output_folder = [this] {
    const auto* box = findChild<QLineEdit*>(QStringLiteral("编辑框保存路径"));
    return NativePathText(box ? S(box->text()) : std::string(), S(QDir::homePath()));
  };
  access.selection = [this](LibraryKind kind) -> std::optional<ui::TreePick> {
    const TreeSelection& selected =
        (kind == LibraryKind::kTemplate ? templates_ : elements_)->Selection();
    if (selected.item == nullptr || selected.library.empty()) return std::nullopt;
    // A library node is reported with bookmark 0. A selection without an item or without a library
    // name yields nullopt.
    return ui::TreePick{selected.library, selected.is_library ? 0 : selected.bookmark};
  };
  access.checked_element_libraries = [this] { return elements_->CheckedLibraries(); };
  access.check_unsaved = [this](LibraryKind kind) {
    return (kind == LibraryKind::kTemplate ? templates_ : elements_)->CheckUnsaved();
  };
  return access;
}

Workbench::Workbench(const Services& services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
  setObjectName(QStringLiteral("主界面"));
  setWindowTitle(QStringLiteral("Varimond v10.57 - 使用变量字词组合搭建出原创文章"));
  setWindowIcon(ProgramIcon());
  BuildPanels();
  ui::ProgramContext context;
  context.settings = services_.settings;
  context.home = services_.home;
  context.templates = services_.templates;
  context.elements = services_.elements;
  context.web = services_.web;
  context.show_status = [this](const QString& text) { SetStatus(text); };
  context.workbench = ToolAccess();
  // An empty companion_folder in the services means the folder named by kCompanionFolder inside
  // the program's own directory.
  const std::filesystem::path companions =
      services_.companion_folder.empty()
          ? PathFromUtf8(S(QCoreApplication::applicationDirPath())) / PathFromUtf8(kCompanionFolder)
          : services_.companion_folder;
  tools_ = new ToolLauncher(std::move(context), companions, this);
  // BuildMenus needs tools_, which adds its menus first, so the launcher must be created just
  // above.
  BuildMenus();
  BuildStatusBar();
  // Takes enhancements_.smart_initials, which BuildMenus creates, so it must come after
  // BuildMenus.
  aids_ = new TemplateAids({.template_editor = template_editor_,
                            .element_editor = element_editor_,
                            .elements = elements_,
                            .element_store = services_.elements,
                            .settings = services_.settings,
                            .smart_initials = enhancements_.smart_initials},
                           this);
  // Binds the element editor's hide box, the menu checks and the aid's option to one settings
  // section; RestoreSettings and SaveSettings read and write them. All these widgets must already
  // exist here.
  checks_.Section("主界面")
      .Check(element_editor_->HideContentBox())
      .Check(enhancements_.nest_elements)
      .Check(enhancements_.smart_initials)
      .Check(enhancements_.global_stop)
      .Check(enhancements_.sleeping_only)
      .Check(enhancements_.global_same_block)
      .Check(enhancements_.copy_preview)
      .Check(aids_->OnlyEmptyItem());
  resize(1180, 760);
}

Workbench::~Workbench() = default;

// --- Building ---

void Workbench::BuildPanels() {
  // The tree panels and the generation frame become children of this area with no layout manager;
  // ApplyLayout sets their geometry directly.
  area_ = new WorkbenchArea(this);
  setCentralWidget(area_);
  LibraryTreePanel::Host host;
  host.settings = services_.settings;
  host.show_status = [this](const QString& text) { SetStatus(text); };
  host.clipboard = &item_clipboard_;
  host.restart = [this] { Restart(); };
  templates_ = new LibraryTreePanel(LibraryKind::kTemplate, *services_.templates, host, area_);
  elements_ = new LibraryTreePanel(LibraryKind::kElement, *services_.elements, host, area_);
  template_editor_ = new TemplateEditorPane(services_.home);
  connect(template_editor_, &TemplateEditorPane::StatusText, this, &Workbench::SetStatus);
  templates_->SetEditor(template_editor_, template_editor_);
  // The element editor asks elements_ for the selected record only when it needs one, so it always
  // sees the tree's current selection.
  element_editor_ =
      new ElementEditorPane(*services_.elements, [this] { return elements_->SelectedRecord(); });
  elements_->SetEditor(element_editor_, element_editor_);
  generation_panel_ = BuildGenerationPanel();
  // Parented to the area after it is built, so it becomes a sibling of the two tree panels and
  // ApplyLayout places it too.
  generation_panel_->setParent(area_);
}

QFrame* Workbench::BuildGenerationPanel() {
  auto* panel = ui::Named(new QFrame, "分区生成");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 2, 4, 4);
  auto* header_row = new QHBoxLayout;
  auto* header =
      ui::NamedLabel("标签生成", " ③ (生成) - 选中模板或模板库，打勾元素库，然后生成文章");
  header->setStyleSheet(QStringLiteral("QLabel { color: #1d4f91; padding: 3px 2px; }"));
  header_row->addWidget(header, 1);
  const std::pair<const char*, int> splits[] = {
      {"模板全屏", kSplitTemplatesOnly}, {"平分", kSplitEven}, {"元素全屏", kSplitElementsOnly}};
  // Each button passes its split constant to SetSplitState. The init-capture copies the structured
  // binding, which a lambda cannot capture by name before C++20.
  for (const auto& [caption, state] : splits) {
    auto* button = ui::NamedButton(caption, caption);
    // Fits each button to its caption's width plus 24 pixels of padding.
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
  // The generation panel is built in BuildPanels, before BuildStatusBar runs, so a hint can arrive
  // while status_message_ is still null; such a hint is dropped.
  host.set_hint = [this](const QString& text) {
    if (status_message_) SetStatus(text);
  };
  host.set_libraries_locked = [this](bool locked) { LockLibraries(locked); };
  host.copy_preview = [this] { return enhancements_.copy_preview->isChecked(); };
  host.home = services_.home;
  generation_ = new GenerationPanel(*services_.settings, std::move(host), this);
  layout->addWidget(generation_, 1);
  // Closing the title settings with its button stores the main window's settings and purges
  // the libraries, as closing the main window does.
  connect(generation_, &GenerationPanel::TitleSettingsClosed, this,
          &Workbench::OnTitleSettingsClosed);
  return panel;
}

void Workbench::BuildStatusBar() {
  statusBar()->setObjectName(QStringLiteral("状态条"));
  status_counter_ = ui::NamedLabel("状态条计数", "");
  status_counter_->setMinimumWidth(160);
  status_message_ = ui::NamedLabel("状态条信息", "");
  statusBar()->addWidget(status_counter_);
  statusBar()->addWidget(status_message_, 1);
}

void Workbench::BuildMenus() {
  tools_->AddMenus(menuBar());

  QMenu* enhance = menuBar()->addMenu(QStringLiteral("增强设置(&S)"));
  enhance->setObjectName(QStringLiteral("增强设置(&S)"));
  auto check_item = [enhance](const char* caption) {
    QAction* action = enhance->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(caption));
    action->setCheckable(true);
    return action;
  };
  EnhancementActions& items = enhancements_;
  items.smart_initials = check_item("开启智能首拼");
  items.nest_elements = check_item("开启元素套用元素");
  items.global_stop = check_item("开启任一元素调用完毕全局停止");
  items.sleeping_only = check_item("    仅限启用了“调用完毕进入休眠”的元素");
  items.global_same_block = check_item("开启全局调用相同块");
  items.copy_preview = check_item("预览时自动复制内容");
  // The sub-item starts disabled and then follows the toggled signal of global_stop, so it is
  // enabled only while global_stop is checked.
  items.sleeping_only->setEnabled(false);
  connect(items.global_stop, &QAction::toggled, items.sleeping_only, &QAction::setEnabled);
  enhance->addSeparator();
  // A disabled entry that serves only as a note pointing to the help list.
  enhance->addAction(QStringLiteral("对以上选项不懂可到帮助-帮助列表"))->setEnabled(false);

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName(QStringLiteral("帮助(&H)"));
  QAction* help_list = help->addAction(QStringLiteral("帮助列表"));
  help_list->setObjectName(QStringLiteral("帮助列表"));
  connect(help_list, &QAction::triggered, this, &Workbench::OpenConceptHelp);
  // The program's own pages stand where the design points at the maker's web site.
  for (const HelpPage& page : HelpPages()) {
    QAction* action = help->addAction(Q(page.caption));
    action->setObjectName(Q(page.caption));
    connect(action, &QAction::triggered, this, [this, &page] { OpenHelpPage(page); });
  }
}

void Workbench::OpenHelpPage(const HelpPage& page) {
  // On failure the message names the help folder under the home folder, not the single page.
  const auto file = InstallHelpPage(services_.home, page);
  if (!file) {
    Dialogs::Inform(this, QStringLiteral("无法写入帮助文档：") +
                              Q(PathToUtf8(services_.home / PathFromUtf8(kHelpFolder))));
    return;
  }
  ui::OpenOrSay(this, QUrl::fromLocalFile(Q(PathToUtf8(*file))));
}

// Worked example: an area 700 high with a panel hint of 150 gives generation_top 550. ComputeSplit
// then divides 0 to 550 between the trees. With kSplitTemplatesOnly the element panel gets only
// the header height, which is not greater than header, so its body is hidden.
void Workbench::ApplyLayout() {
  // SetSplitState can call this before BuildPanels has created the area.
  if (!area_) return;
  const int width = area_->width();
  const int height = area_->height();
  const int generation_height =
      std::max(kGenerationHeight, generation_panel_->minimumSizeHint().height());
  // When the area is shorter than the generation panel, its top stays at 0 rather than going
  // negative.
  const int generation_top = std::max(0, height - generation_height);
  generation_panel_->setGeometry(0, generation_top, width, generation_height);
  // A panel that gives way keeps its header and frame margins.
  const int header = elements_->HeaderHeight() + 8;
  const SplitGeometry split = ComputeSplit(split_state_, generation_top, header);
  templates_->SetBodyVisible(split.template_height > header);
  elements_->SetBodyVisible(split.element_height > header);
  templates_->setGeometry(0, 0, width, split.template_height);
  elements_->setGeometry(0, split.element_top, width, split.element_height);
}

void Workbench::SetSplitState(int state) {
  // Any value but the two full-screen states becomes even; for example, 5 read from a settings
  // file lays the panels out evenly.
  split_state_ = (state == kSplitElementsOnly || state == kSplitTemplatesOnly) ? state : kSplitEven;
  ApplyLayout();
}

// --- Start and stop ---

bool Workbench::event(QEvent* event) {
  // started_ lets only the first activation start up; later activations pass straight through.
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
  // The trees are filled before RestoreSettings, because restoring the selections and the checked
  // libraries looks up nodes in them.
  template_editor_->LoadEditorPage();
  templates_->Open(services_.home);
  elements_->Open(services_.home);
  RestoreSettings();
  PutUpTrayIcon();
  SettingsStore& settings = *services_.settings;
  // The first-start flag lives in the same section RestoreWindowPlacement leaves selected;
  // selecting it here keeps it there whatever the earlier calls did.
  settings.SelectSection("主界面.尺寸");
  if (!settings.ReadBool("已启动帮助", false)) {
    settings.WriteBool("已启动帮助", true);
    OpenConceptHelp();
  }
}

void Workbench::PutUpTrayIcon() {
  // Without a system tray, tray_ stays null; closeEvent checks for that.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral("Varimond\n左击显示隐藏，右击退出！"));
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // A left click toggles the window's visibility. The context reason asks for
            // confirmation, saves and closes the libraries, and sets closing_done_ so a later
            // closeEvent does not save again.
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

void Workbench::closeEvent(QCloseEvent* event) {
  // Quitting from the tray or for a restart has saved already.
  if (!closing_done_) SaveSettingsAndCloseLibraries();
  if (tray_) tray_->hide();
  event->accept();
}

// Tool windows and a running generation end first, because they may still read the libraries that
// PurgeLibraries closes.
void Workbench::SaveSettingsAndCloseLibraries() {
  // Tool windows and a run still reading the libraries end before the libraries close.
  tools_->CloseAll();
  generation_->StopAndWait();
  // Before StartUp the settings were never read, so writing them would store the unrestored
  // defaults.
  if (started_) SaveSettings();
  PurgeLibraries();
}

void Workbench::OnTitleSettingsClosed() {
  // Before StartUp there is nothing to save or purge.
  if (!started_) return;
  SaveSettings();
  // A run or a preview still reads the libraries; they are purged at the end of the program.
  if (generation_->IsRunning()) return;
  PurgeLibraries();
}

void Workbench::PurgeLibraries() {
  services_.elements->PurgeAndCloseAll();
  services_.templates->PurgeAndCloseAll();
  // The deleted records are gone for good: undo has nothing left to restore.
  templates_->ForgetDeleted();
  elements_->ForgetDeleted();
}

// The new process is started only after the settings are written and the libraries closed, and
// closing_done_ stops closeEvent from doing both again.
void Workbench::Restart() {
  SaveSettingsAndCloseLibraries();
  closing_done_ = true;
  QProcess::startDetached(QCoreApplication::applicationFilePath(), services_.restart_arguments);
  QApplication::quit();
}

// --- Settings ---

void Workbench::RestoreSettings() {
  SettingsStore& settings = *services_.settings;
  generation_->RestoreSettings();
  settings.SelectSection("生成面板");
  // An absent value reads as kSplitEven.
  SetSplitState(static_cast<int>(settings.ReadNumber("分屏状态", kSplitEven)));
  checks_.Restore(settings);
  // Sets the sub-item's enabled state from the restored check directly, since toggled fires only
  // when the state actually changes.
  enhancements_.sleeping_only->setEnabled(enhancements_.global_stop->isChecked());
  for (LibraryTreePanel* panel : {templates_, elements_}) {
    // The section is selected again before each panel, so each one reads from it whatever the
    // previous panel left selected.
    settings.SelectSection("主界面");
    panel->RestoreSelection(settings);
  }
  RestoreWindowPlacement(settings, *this, "");  // leaves "主界面.尺寸" selected
  // Runs after RestoreWindowPlacement, whose section the checked element libraries are read from;
  // SaveSettings keeps the same order for writing.
  elements_->RestoreChecks(settings);
}

void Workbench::SaveSettings() {
  SettingsStore& settings = *services_.settings;
  generation_->SaveSettings();
  settings.SelectSection("生成面板");
  settings.WriteNumber("分屏状态", split_state_);
  checks_.Save(settings);
  for (LibraryTreePanel* panel : {elements_, templates_}) {
    settings.SelectSection("主界面");
    panel->SaveSelection(settings);
  }
  SaveWindowPlacement(settings, *this, "");  // leaves "主界面.尺寸" selected
  elements_->SaveChecks(settings);
  // Comes last so that it follows every write above.
  ShowSettingsFailures(settings, this);
}

// --- Windows and the status bar ---

void Workbench::OpenConceptHelp() {
  // Built once and reused. The QPointer turns null if the window is destroyed, and the next call
  // then builds a new one.
  if (!concept_help_) {
    concept_help_ = new ConceptHelpWindow(this);
    ui::PlaceWindow(*concept_help_);
  }
  BringForward(concept_help_);
}

void Workbench::SetStatus(const QString& text) { status_message_->setText(text); }
QString Workbench::StatusText() const { return status_message_->text(); }

// --- What the generation panel reads ---

bool Workbench::CheckUnsavedTemplate() { return templates_->CheckUnsaved(); }
bool Workbench::CheckUnsavedElement() { return elements_->CheckUnsaved(); }
std::string Workbench::TemplateText() const { return template_editor_->Text(); }
std::vector<std::string> Workbench::CheckedElementLibraries() const {
  return elements_->CheckedLibraries();
}

std::optional<RunSources> Workbench::GenerationSources() {
  // Either check may ask the user to save; a refusal ends the run. Because of ||, the element
  // check runs only when the template check passes.
  if (!CheckUnsavedTemplate() || !CheckUnsavedElement()) return std::nullopt;
  const TreeSelection& chosen_template = templates_->Selection();
  if (chosen_template.item == nullptr) {
    Dialogs::Inform(this, QStringLiteral("请将添加或选定当前模板库或模板。选定模板库时，将随机"
                                         "选择库下模板！"));
    return std::nullopt;
  }
  std::vector<std::string> libraries = CheckedElementLibraries();
  // With no element library checked, the run falls back to the library of the selected element
  // node; with no element node selected either, it cannot start.
  if (libraries.empty()) {
    if (elements_->Selection().item == nullptr) {
      Dialogs::Inform(this, QStringLiteral("请将添加或选定当前元素库或元素。当前选定的模板库"
                                           "对应调用当前选定元素库！"));
      return std::nullopt;
    }
    libraries.push_back(elements_->Selection().library);
  }
  RunSources sources;
  LibraryStore& template_store = *services_.templates;
  const LibraryRecordList template_list(template_store, chosen_template.library);
  // selection points to template_list, a local, so it is valid only during the TemplateTexts call
  // below. A library node leaves record empty.
  TemplateSelection selection{.library = &template_list, .record = std::nullopt};
  if (!chosen_template.is_library) {
    // When the library cannot be opened or the bookmark is not found, the run is refused without a
    // message.
    if (!template_store.OpenLibrary(chosen_template.library) ||
        !template_store.GoToBookmark(chosen_template.bookmark)) {
      return std::nullopt;
    }
    selection.record = template_store.CurrentRecordNumber();
  }
  sources.templates = TemplateTexts(selection);
  sources.element_directory = services_.elements->Directory();
  sources.element_libraries = std::move(libraries);
  const EnhancementActions& items = enhancements_;
  sources.switches.nest_elements = items.nest_elements->isChecked();
  sources.switches.global_same_block = items.global_same_block->isChecked();
  sources.switches.stop_on_exhaustion = items.global_stop->isChecked();
  // Counts only when global_stop is checked too, since the sub-item can keep its check while it is
  // disabled.
  sources.switches.only_sleeping_elements =
      items.global_stop->isChecked() && items.sleeping_only->isChecked();
  return sources;
}

void Workbench::LockLibraries(bool locked) {
  // Called through the generation panel's host to lock or unlock both trees together.
  templates_->SetLocked(locked);
  elements_->SetLocked(locked);
}

}  // namespace brenvo
