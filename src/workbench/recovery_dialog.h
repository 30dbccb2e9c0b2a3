#ifndef BRENVO_WORKBENCH_RECOVERY_DIALOG_H_
#define BRENVO_WORKBENCH_RECOVERY_DIALOG_H_
// The deleted-record recovery dialog: lists a copy of one tree's undo list and takes the
// deletion mark off all or the chosen records. The trees are not rebuilt, so it offers to
// start the program anew.
#include <QDialog>
#include <vector>

#include "library/library_store.h"
#include "workbench/workbench_rules.h"

class QListWidget;

namespace brenvo {

class RecoveryDialog : public QDialog {
  Q_OBJECT

 public:
  RecoveryDialog(bool element_tree, LibraryStore& store, std::vector<UndoEntry> entries,
                 QWidget* parent);

  const std::vector<UndoEntry>& Entries() const { return entries_; }

 signals:
  // The user agreed to start the program anew.
  void RestartRequested();

 private:
  void RestoreAll();
  void RestoreSelected();
  bool Restore(const UndoEntry& entry);
  void Fill();
  void OfferRestart(const QString& question);

  LibraryStore& store_;
  std::vector<UndoEntry> entries_;
  QListWidget* list_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_RECOVERY_DIALOG_H_
