#include "workbench/recovery_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/library_stores.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace brenvo {

RecoveryDialog::RecoveryDialog(bool element_tree, LibraryStore& store,
                               std::vector<UndoEntry> entries, QWidget* parent)
    : QDialog(parent), store_(store), entries_(std::move(entries)) {
  setObjectName(QStringLiteral("已删除记录恢复对话框"));
  setWindowTitle(QStringLiteral("已删除记录恢复对话框"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui::NamedLabel("标签1", std::string(element_tree ? "元素" : "模板") +
                                                "记录列表（可多选，恢复后重启程序）："));
  list_ = ui::Named(new QListWidget, "列表框记录");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  auto* all = ui::NamedButton("按钮恢复全部", "恢复全部");
  auto* chosen = ui::NamedButton("按钮恢复选定", "恢复选定");
  buttons->addStretch(1);
  buttons->addWidget(all);
  buttons->addWidget(chosen);
  layout->addLayout(buttons);
  connect(all, &QPushButton::clicked, this, &RecoveryDialog::RestoreAll);
  connect(chosen, &QPushButton::clicked, this, &RecoveryDialog::RestoreSelected);
  resize(620, 360);
  Fill();
}

void RecoveryDialog::Fill() {
  list_->clear();
  for (const UndoEntry& entry : entries_) {
    list_->addItem(ui::Q(RecoveryLine(entry)));
  }
}

bool RecoveryDialog::Restore(const UndoEntry& entry) {
  // A library deleted since is not recreated by opening it.
  if (!store_.LibraryExists(entry.library)) return false;
  const bool restored = UndeleteRecordAt(store_, entry.library, entry.bookmark);
  QCoreApplication::processEvents();
  return restored;
}

void RecoveryDialog::RestoreAll() {
  RestoreAllEntries(entries_, [this](const UndoEntry& entry) { return Restore(entry); });
  entries_.clear();
  list_->clear();
  OfferRestart(
      QStringLiteral("已经全部恢复，但需要重运行软件后才能生效！请问是否立即重运行？\n\n"
                     "（需要注意的是一旦重运行，还没有恢复的记录将不复存在）"));
}

void RecoveryDialog::RestoreSelected() {
  std::vector<bool> selected(entries_.size(), false);
  for (int i = 0; i < list_->count(); ++i) selected[i] = list_->item(i)->isSelected();
  entries_ = RestoreSelectedEntries(entries_, selected,
                                    [this](const UndoEntry& entry) { return Restore(entry); });
  Fill();
  OfferRestart(
      QStringLiteral("已经恢复选定记录，但需要重运行软件后才能生效！请问是否立即重运行？\n\n"
                     "（需要注意的是一旦重运行，还没有恢复的记录将不复存在）"));
}

void RecoveryDialog::OfferRestart(const QString& question) {
  if (ui::Dialogs::Ask(this, question) != QMessageBox::Yes) return;
  accept();
  emit RestartRequested();
}

}  // namespace brenvo
