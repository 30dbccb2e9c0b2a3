#ifndef BRENVO_ARTICLE_TOOLS_UI_FILE_VIEWER_WINDOW_H_
#define BRENVO_ARTICLE_TOOLS_UI_FILE_VIEWER_WINDOW_H_

// "文件内容查看器  (双击目录显示文件，单击文件显示内容)": the files of the generation's output
// folder, shown as text or in a web view, copied, renamed and deleted.

#include <QString>
#include <filesystem>

#include "ui/tool_window.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QWebEngineView;

namespace brenvo {

class FileViewerWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle =
      QStringLiteral("文件内容查看器  (双击目录显示文件，单击文件显示内容)");

  FileViewerWindow(const ui::ProgramContext& context, QWidget* owner);

  std::filesystem::path Folder() const;
  void ListFolder();
  void ShowSelected();
  void DeleteSelected();
  void DeleteAll();
  void RenameSelected();

 private:
  QString SelectedName() const;

  QLineEdit* folder_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLineEdit* count_ = nullptr;
  QListWidget* folders_ = nullptr;
  QListWidget* files_ = nullptr;
  QCheckBox* browser_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QWebEngineView* web_ = nullptr;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_UI_FILE_VIEWER_WINDOW_H_
