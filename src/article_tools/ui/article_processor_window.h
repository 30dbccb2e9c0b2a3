/*
 * Declares the article processor's settings window and its preview window, both ToolWindows. The
 * settings window owns the controls that Settings reads. It also holds the batch state that
 * StartBatch sets and Finish clears: the file list and the button that currently acts as stop. The
 * preview window is made only when first needed.
 */
#ifndef BRENVO_ARTICLE_TOOLS_UI_ARTICLE_PROCESSOR_WINDOW_H_
#define BRENVO_ARTICLE_TOOLS_UI_ARTICLE_PROCESSOR_WINDOW_H_

// "文章自动处理器 - 操作前请备份原文件": the article processor's settings, its batches over
// chosen files or a folder (in the background, with stop), and the quick preview window.

#include <QPointer>
#include <QString>
#include <filesystem>
#include <vector>

#include "article_tools/article_files.h"
#include "article_tools/article_processor.h"
#include "ui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace brenvo {

// "文章打乱快速预览。": sample title and body on the left, the processed ones on the right.
class ProcessorPreviewWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  ProcessorPreviewWindow(const ui::ProgramContext& context, QWidget* owner);
  // Runs the processor on the sample title and body and shows the results.
  void Show(ArticleProcessor& processor);

 private:
  QLineEdit* title_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QLineEdit* new_title_ = nullptr;
  QPlainTextEdit* new_body_ = nullptr;
};

class ArticleProcessorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("文章自动处理器 - 操作前请备份原文件");

  ArticleProcessorWindow(const ui::ProgramContext& context, QWidget* owner);
  ~ArticleProcessorWindow() override;

  // A snapshot of all controls, for ArticleProcessor::Prepare.
  ProcessorSettings Settings() const;
  // Runs the batch over `files` into the folder of the first; false while one runs.
  bool StartBatch(const std::vector<std::filesystem::path>& files, bool folder_run);
  // Null until the first quick preview, and again after that preview is deleted.
  ProcessorPreviewWindow* Preview() const { return preview_; }

 protected:
  // Runs after saved values are loaded, so the enabled state follows them.
  void AfterRestore() override { UpdateEnabling(); }

 private:
  void UpdateEnabling();
  void ChooseFiles();
  void ChooseFolder();
  void QuickPreview();
  void EditKeywords();
  void ShowProgress();
  void Finish(const ArticleFileReport& report);

  // Its caption shows the action; the keyword list itself is kept in its tag property.
  QPushButton* keywords_ = nullptr;
  QComboBox* call_ = nullptr;
  QLineEdit *prefix_ = nullptr, *suffix_ = nullptr;
  QCheckBox* title_insert_ = nullptr;
  QComboBox* title_place_ = nullptr;
  QLineEdit* separators_ = nullptr;
  QPushButton* separators_help_ = nullptr;
  QCheckBox* clear_title_ = nullptr;
  QCheckBox* body_insert_ = nullptr;
  QRadioButton *whole_ = nullptr, *paragraphs_ = nullptr;
  QLineEdit *body_min_ = nullptr, *body_max_ = nullptr;
  QComboBox* paragraph_ = nullptr;
  QLineEdit *paragraph_min_ = nullptr, *paragraph_max_ = nullptr;
  QCheckBox* different_ = nullptr;
  QLineEdit* sentence_end_ = nullptr;
  QCheckBox* shuffle_title_ = nullptr;
  QCheckBox* sentence_title_ = nullptr;
  QComboBox* sentence_place_ = nullptr;
  QCheckBox* replace_ = nullptr;
  QLineEdit *pattern_ = nullptr, *replacement_ = nullptr;
  QCheckBox *regex_ = nullptr, *ignore_case_ = nullptr;
  QCheckBox* shuffle_body_ = nullptr;
  QLineEdit* shuffle_separators_ = nullptr;
  QPushButton* shuffle_help_ = nullptr;
  QCheckBox* title_body_ = nullptr;
  QLineEdit *title_min_ = nullptr, *title_max_ = nullptr;
  QCheckBox* original_title_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QPushButton* files_button_ = nullptr;
  QPushButton* folder_button_ = nullptr;
  // The run button now showing the stop caption; null when no batch runs.
  QPushButton* running_button_ = nullptr;
  // Guarded pointer that becomes null when the preview is destroyed.
  QPointer<ProcessorPreviewWindow> preview_;

  // The current batch's files, used to name the file in progress.
  std::vector<std::filesystem::path> files_;
  bool folder_run_ = false;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_UI_ARTICLE_PROCESSOR_WINDOW_H_
