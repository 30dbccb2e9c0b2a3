/*
 * A tool window for browsing a folder, by default the workbench's output folder. It lists the
 * folder's subfolders and its files, filtered by a wildcard and capped in number, and shows the
 * selected file as plain text or in a web view. It also copies, renames, deletes and locates
 * files. All file work goes through the ListViewer*, ViewerFile*, DeleteViewerFile and
 * RenameViewerFile helpers, and the window only mirrors their results in its lists. ListFolder
 * must run before any other action has a selection to work on, because every action reads the
 * current row of the file list.
 */
#include "article_tools/ui/file_viewer_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "article_tools/file_viewer.h"
#include "core/file_io.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/desktop.h"

namespace brenvo {
namespace {

using ui::Q;
using ui::S;

}  // namespace

// The layout is a left column and a right stack. The left column holds the folder box, the filter
// and count row, the two lists, the action buttons and the browser checkbox. The right stack holds
// the text view and the web view, and the stretch factors 2 and 3 size the columns. ShowSelected
// picks which page of the stack is visible.
FileViewerWindow::FileViewerWindow(const ui::ProgramContext& context, QWidget* owner)
    : ToolWindow(context, "文件内容查看器", owner) {
  setWindowTitle(kTitle);
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  folder_ = ui::NamedEdit("目录框");
  left->addWidget(folder_);
  auto* row = new QHBoxLayout;
  filter_ = ui::NamedEdit("编辑框过滤", "*.txt", 60);
  count_ = ui::NamedEdit("编辑框数量", "1000", 50);
  row->addWidget(new QLabel(QStringLiteral("通配过滤：")));
  row->addWidget(filter_);
  row->addWidget(new QLabel(QStringLiteral("显示数量：")));
  row->addWidget(count_);
  left->addLayout(row);
  // The subfolders (and ".."): a double click opens one and lists its files.
  folders_ = ui::Named(new QListWidget, "列表框目录");
  left->addWidget(folders_, 1);
  files_ = ui::Named(new QListWidget, "列表框文件列表");
  left->addWidget(files_, 2);
  auto* buttons = new QHBoxLayout;
  auto* copy_name = ui::NamedButton("复制名称", "复制名称");
  auto* copy_text = ui::NamedButton("复制内容", "复制内容");
  auto* remove = ui::NamedButton("删除文件", "删除文件");
  auto* remove_all = ui::NamedButton("删除全部", "删除全部");
  auto* rename = ui::NamedButton("重命名", "重命名");
  auto* locate = ui::NamedButton("定位文件", "定位文件");
  for (QPushButton* b : {copy_name, copy_text, remove, remove_all, rename, locate}) {
    buttons->addWidget(b);
  }
  left->addLayout(buttons);
  browser_ = ui::NamedCheck("浏览器模式", "浏览器模式");
  left->addWidget(browser_);
  root->addLayout(left, 2);
  views_ = new QStackedWidget;
  text_ = ui::NamedTextBox("编辑框内容", "这里是内容区，点击文件，就可以显示文件的内容");
  text_->setReadOnly(true);
  web_ = ui::Named(new QWebEngineView, "网页框内容");
  views_->addWidget(text_);
  views_->addWidget(web_);
  root->addWidget(views_, 3);

  // The output folder is a callback that may be unset, so the box starts empty in that case and
  // nothing is listed until a folder is typed.
  const std::string output =
      context.workbench.output_folder ? context.workbench.output_folder() : std::string();
  folder_->setText(Q(output));
  // The folder is relisted when editing of the box finishes and when Return is pressed in the
  // filter. A new filter takes effect only at that point, not while typing.
  connect(folder_, &QLineEdit::editingFinished, this, &FileViewerWindow::ListFolder);
  connect(filter_, &QLineEdit::returnPressed, this, &FileViewerWindow::ListFolder);
  // Moving the selection in the file list shows that file at once, so single-clicking a file is
  // enough to view it.
  connect(files_, &QListWidget::currentRowChanged, this, &FileViewerWindow::ShowSelected);
  connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // EnterViewerFolder resolves the activated entry, which may be "..", against the current
    // folder. The box is rewritten and the folder relisted only when it returns a folder.
    if (const auto folder = EnterViewerFolder(Folder(), S(item->text()))) {
      folder_->setText(Q(PathToUtf8(*folder)));
      ListFolder();
    }
  });
  // Toggling the browser mode re-shows the current file in the other view straight away.
  connect(browser_, &QCheckBox::toggled, this, &FileViewerWindow::ShowSelected);
  connect(copy_name, &QPushButton::clicked, this, [this] {
    if (!SelectedName().isEmpty()) {
      // The name is copied without its extension.
      QApplication::clipboard()->setText(Q(NameWithoutExtension(S(SelectedName()))));
    }
  });
  connect(copy_text, &QPushButton::clicked, this, [this] {
    if (SelectedName().isEmpty()) return;
    // The file is read again for the copy rather than taken from the text view. This way the copy
    // is the file's own text even in browser mode. A read failure is reported instead of copied.
    const Result<std::string> text = ViewerFileText(Folder(), S(SelectedName()));
    if (text) {
      QApplication::clipboard()->setText(Q(*text));
    } else {
      ui::Dialogs::Inform(this, Q(text.error().message));
    }
  });
  connect(remove, &QPushButton::clicked, this, &FileViewerWindow::DeleteSelected);
  connect(remove_all, &QPushButton::clicked, this, &FileViewerWindow::DeleteAll);
  connect(rename, &QPushButton::clicked, this, &FileViewerWindow::RenameSelected);
  connect(locate, &QPushButton::clicked, this, [this] {
    // When ViewerFile yields no file for the selection, nothing happens.
    if (auto file = ViewerFile(Folder(), S(SelectedName()))) ui::LocateFileOrSay(this, *file);
  });
  // The filter, the count and the browser mode are kept in the window's settings. The folder box
  // is not bound here.
  binding().Text("过滤器", filter_).Text("显示数量", count_).Check(browser_);
  resize(860, 520);
}

std::filesystem::path FileViewerWindow::Folder() const { return PathFromUtf8(S(folder_->text())); }

QString FileViewerWindow::SelectedName() const {
  const QListWidgetItem* item = files_->currentItem();
  return item ? item->text() : QString();
}

// The subfolders are listed before the files, and both lists are rebuilt from scratch. Clearing
// the file list drops the selection.
void FileViewerWindow::ListFolder() {
  folders_->clear();
  for (const std::string& name : ListViewerFolders(Folder())) folders_->addItem(Q(name));
  files_->clear();
  // The count box is trimmed and parsed as a 64-bit integer. Text that is not a whole number
  // parses as 0, and that value is handed to ListViewerFiles as is.
  for (const std::string& name :
       ListViewerFiles(Folder(), S(filter_->text()), count_->text().trimmed().toLongLong())) {
    files_->addItem(Q(name));
  }
}

void FileViewerWindow::ShowSelected() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  // In browser mode the file is loaded as a local file URL. The web page is shown even when
  // ViewerFile yields nothing, and in that case it keeps whatever page it last had.
  if (browser_->isChecked()) {
    if (auto file = ViewerFile(Folder(), S(name))) {
      web_->load(QUrl::fromLocalFile(Q(PathToUtf8(*file))));
    }
    views_->setCurrentWidget(web_);
  } else {
    // A file that is not text shows why, never its bytes as garbage.
    const Result<std::string> text = ViewerFileText(Folder(), S(name));
    text_->setPlainText(text ? ui::FromStoredLines(*text) : Q(text.error().message));
    views_->setCurrentWidget(text_);
  }
}

void FileViewerWindow::DeleteSelected() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  // Nothing is deleted unless the user answers Ok.
  if (ui::Dialogs::Ask(this, QStringLiteral("确定要删除文件“") + name + QStringLiteral("”吗？"), {},
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  if (const Status done = DeleteViewerFile(Folder(), S(name)); !done) {
    ui::Dialogs::Show(this, Q(done.error().message));
    return;
  }
  // The entry leaves the list only after a successful delete, so a failed delete keeps it listed
  // and selected.
  delete files_->takeItem(files_->currentRow());
}

void FileViewerWindow::DeleteAll() {
  if (ui::Dialogs::Ask(this, QStringLiteral("确定要删除全部文件吗？"), {},
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  setWindowTitle(QStringLiteral("正在删除中。。"));
  QStringList failed;
  // The loop walks from the last row up, so taking a row out never shifts the rows still to be
  // visited. Prepending then puts the failures back in top-to-bottom order. For example, with rows
  // a, b and c where a and c fail, the loop gives [c] and then [a, c].
  for (int row = files_->count() - 1; row >= 0; --row) {
    const QString name = files_->item(row)->text();
    if (DeleteViewerFile(Folder(), S(name))) {
      delete files_->takeItem(row);
    } else {
      failed.prepend(name);
    }
  }
  setWindowTitle(QStringLiteral("删除完毕！"));
  // Files that could not be deleted stay in the list and are named one per line after
  // kDeleteFailedMessage.
  if (!failed.isEmpty()) {
    ui::Dialogs::Show(this, Q(kDeleteFailedMessage) + QStringLiteral("\r\n") +
                                failed.join(QStringLiteral("\r\n")));
  }
}

void FileViewerWindow::RenameSelected() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  const QString new_name = ui::Dialogs::AskText(this, QStringLiteral("请输入新文件名："), name);
  // An empty answer or an unchanged name does nothing.
  if (new_name.isEmpty() || new_name == name) return;
  if (const Status done = RenameViewerFile(Folder(), S(name), S(new_name)); !done) {
    ui::Dialogs::Show(this, Q(done.error().message));
    return;
  }
  // The entry is renamed in place, so it keeps its position in the list.
  files_->currentItem()->setText(new_name);
}

}  // namespace brenvo
