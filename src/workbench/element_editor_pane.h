#ifndef BRENVO_WORKBENCH_ELEMENT_EDITOR_PANE_H_
#define BRENVO_WORKBENCH_ELEMENT_EDITOR_PANE_H_
// The element panel's editor: the content box "编辑框元素内容" above the element settings tabs.
// A big content shows its beginning at once and the rest a piece at a time; a generated
// kind's box shows a preview of its value instead.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "workbench/library_tree_panel.h"

class QCheckBox;
class QPlainTextEdit;

namespace brenvo {

class ElementSettingsTabs;

class ElementEditorPane : public QWidget, public RecordEditor {
  Q_OBJECT

 public:
  // `store` is the element store; `selected_record` tells which element the tree has
  // selected, whose content the box shows again when "不显示元素内容" changes.
  ElementEditorPane(LibraryStore& store,
                    std::function<std::optional<RecordAddress>()> selected_record,
                    QWidget* parent = nullptr);

  // "不显示元素内容", which the main window's settings keep.
  QCheckBox* HideContentBox() const;
  // For the editing aids: the content box and the block separator box.
  QPlainTextEdit* ContentBox() const { return content_; }
  QPlainTextEdit* BlockSeparatorBox() const;

  void ShowLibrary(const std::string& library, std::size_t record_count) override;
  void Load(LibraryStore& store, const std::string& library, Bookmark bookmark) override;
  bool Changed(const LibraryStore& store) const override;
  bool Save(LibraryStore& store, const std::string& library, Bookmark bookmark) override;
  LibraryRecord NewRecord(bool based_on_current) const override;
  void ShowNew(LibraryStore& store, const std::string& library, Bookmark bookmark,
               const LibraryRecord& record) override;
  void Clear() override { SetContent(QString()); }

  // The whole content, the part still on its way included (line ends CR LF).
  std::string Content() const;
  void SetContent(const QString& text);

 private:
  bool ContentTabShows() const;
  void AppendPendingContent();
  void UpdateReadOnly();
  void OnHideContentToggled();
  void OnTabChanged();
  void ShowParameterPreview(bool element_shown);

  LibraryStore& store_;
  std::function<std::optional<RecordAddress>()> selected_record_;
  QPlainTextEdit* content_ = nullptr;
  QString pending_content_;  // of a big content, still to be shown
  // The record's content as last loaded, and what the box gave back for it then.
  std::string loaded_content_;
  std::string loaded_shown_content_;
  ElementSettingsTabs* tabs_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_ELEMENT_EDITOR_PANE_H_
