#ifndef BRENVO_EXCHANGE_UI_WORD_LIST_WINDOW_H_
#define BRENVO_EXCHANGE_UI_WORD_LIST_WINDOW_H_

// The word list importer: text files of word groups into content-block elements of the
// element library selected when the import starts.

#include <QString>

#include "ui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace brenvo {

class WordListWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("txt词库导入器 - 分割处理为元素");
  WordListWindow(const ui::ProgramContext& context, QWidget* owner);
  ~WordListWindow() override;

 private:
  void Import();

  QRadioButton* line_groups_;
  QRadioButton* given_groups_;
  QPlainTextEdit* group_separator_;
  QPlainTextEdit* word_separator_;
  QCheckBox* different_blocks_;
  QComboBox* call_mode_;
  QCheckBox* deduplicate_;
  QPushButton* import_;
  QLabel* progress_;
};

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_UI_WORD_LIST_WINDOW_H_
