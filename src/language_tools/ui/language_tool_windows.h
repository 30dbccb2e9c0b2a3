/*
 * Declares the three language-tool windows, each a ToolWindow with a title constant and widgets
 * built in its constructor. Each keeps its controls as pointers into its own layouts and does its
 * work in private methods reached from button clicks. EssayCollectorWindow also holds two extra
 * jobs and the RowQueue it shares with its search worker.
 */
#ifndef BRENVO_LANGUAGE_TOOLS_UI_LANGUAGE_TOOL_WINDOWS_H_
#define BRENVO_LANGUAGE_TOOLS_UI_LANGUAGE_TOOL_WINDOWS_H_

// The three windows on the language service: the essay material collector, the Chinese word
// library query and the Chinese character dictionary.

#include <QString>
#include <memory>
#include <vector>

#include "language_tools/essay_collector.h"
#include "ui/tool_window.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace brenvo {

class EssayCollectorWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  // Used as the window title; it tells the user that right-clicking an item shows that essay and
  // that a limit of 0 shows all.
  static inline const QString kTitle =
      QStringLiteral("作文素材采集器 - 右击项目显示该篇文章，篇数上限为 0 则显示全部");
  EssayCollectorWindow(const ui::ProgramContext& context, QWidget* owner);
  ~EssayCollectorWindow() override;

 private:
  // Carries rows from the search worker to the window; it is defined in the source file.
  struct RowQueue;
  void Search();
  void TakeRows();
  void ShowEssay(int row);
  void Export();
  // Rebuilds the selected rows from the list's columns.
  std::vector<EssayRow> SelectedRows() const;

  QLineEdit* keyword_;
  QLineEdit* limit_;
  QPushButton* search_;
  QPushButton* export_;
  QTreeWidget* list_;
  QPlainTextEdit* essay_;
  // Jobs apart from ToolWindow's job(): one fetches a single essay, the other runs the export.
  ui::BackgroundJob* essay_job_;
  ui::BackgroundJob* export_job_;
  // Replaced at each search and shared with that search's worker.
  std::shared_ptr<RowQueue> queue_;
};

class WordLibraryWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("中文词库查询器 - 可以查近义词、反义词、相关词");
  WordLibraryWindow(const ui::ProgramContext& context, QWidget* owner);
  ~WordLibraryWindow() override;

 private:
  void Query();

  QPlainTextEdit* words_;
  QCheckBox* related_;
  QCheckBox* custom_;
  QLineEdit* template_;
  QLineEdit* separator_;
  QPushButton* button_;
  QPlainTextEdit* synonyms_;
  QPlainTextEdit* antonyms_;
  QPlainTextEdit* related_words_;
};

class CharacterDictionaryWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("汉语字典查询器 - 大编辑框中输入单字回车即查询");
  CharacterDictionaryWindow(const ui::ProgramContext& context, QWidget* owner);
  ~CharacterDictionaryWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LookUp();

  QLineEdit* character_;
  QPushButton* button_;
  QCheckBox* related_;
  QCheckBox* homophones_;
  QPlainTextEdit* basic_;
  QPlainTextEdit* detailed_;
  QListWidget* related_list_;
  QListWidget* homophone_list_;
};

}  // namespace brenvo

#endif  // BRENVO_LANGUAGE_TOOLS_UI_LANGUAGE_TOOL_WINDOWS_H_
