#ifndef BRENVO_WORKBENCH_TEMPLATE_EDITOR_PANE_H_
#define BRENVO_WORKBENCH_TEMPLATE_EDITOR_PANE_H_
// The template panel's editor "选择夹模板": the plain editor, the HTML editor page and the
// HTML preview as three tabs, and the row of template buttons below them.
#include <QWidget>
#include <filesystem>
#include <string>

#include "workbench/library_tree_panel.h"

class QPlainTextEdit;
class QTabWidget;

namespace brenvo {

class HtmlPane;

class TemplateEditorPane : public QWidget, public RecordEditor {
  Q_OBJECT

 public:
  // `home` holds the editor page and the preview file.
  explicit TemplateEditorPane(std::filesystem::path home, QWidget* parent = nullptr);

  // Puts the editor page into the home (at start).
  void LoadEditorPage();
  // The template text: of the plain editor or the HTML editor, whichever was shown last
  // (line ends CR LF).
  std::string Text() const;
  // Into the tab that shows (the preview shows it as a page).
  void SetText(const std::string& text);

  void ShowLibrary(const std::string& library, std::size_t record_count) override;
  void Load(LibraryStore& store, const std::string& library, Bookmark bookmark) override;
  bool Changed(const LibraryStore& store) const override;
  bool Save(LibraryStore& store, const std::string& library, Bookmark bookmark) override;
  LibraryRecord NewRecord(bool based_on_current) const override;
  void ShowNew(LibraryStore& store, const std::string& library, Bookmark bookmark,
               const LibraryRecord& record) override;
  void Clear() override { SetText(""); }

  // For the editing aids, which work on the plain editor.
  QPlainTextEdit* PlainEditor() const { return editor_; }
  QTabWidget* Tabs() const { return tabs_; }
  // Brings the plain editor forward (with the text of the tab that showed).
  void ShowPlainTab();

 signals:
  // The preview page's status text, for the main window's status bar.
  void StatusText(const QString& text);

 private:
  void OnTabChanged(int index);

  std::filesystem::path home_;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  HtmlPane* html_ = nullptr;
  int tab_left_ = 0;  // the editing tab shown last: 0 plain, 1 HTML
};

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_TEMPLATE_EDITOR_PANE_H_
