#ifndef BRENVO_ARTICLE_TOOLS_UI_STRING_INSERTER_WINDOW_H_
#define BRENVO_ARTICLE_TOOLS_UI_STRING_INSERTER_WINDOW_H_

// "随机字串插入器": strings inserted into a sample text, the main window's current template
// or element, every template or content-block element of the current library (one
// transaction, after a confirmation), or text files.

#include <QString>
#include <filesystem>
#include <vector>

#include "article_tools/string_inserter.h"
#include "ui/tool_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace brenvo {

enum class LibraryKind;

class StringInserterWindow : public ui::ToolWindow {
  Q_OBJECT

 public:
  StringInserterWindow(const ui::ProgramContext& context, QWidget* owner);
  ~StringInserterWindow() override;

  InserterSettings Settings() const;
  void InsertIntoEditor(LibraryKind kind);
  void InsertIntoLibrary(LibraryKind kind);
  bool StartFiles(const std::vector<std::filesystem::path>& files, bool names_only);

 protected:
  void AfterRestore() override { UpdateMode(); }

 private:
  void UpdateMode();
  void Test();
  void ChooseFiles();
  void ChooseFolder();
  void ShowProgress();

  QPlainTextEdit* strings_ = nullptr;
  QLineEdit* separator_ = nullptr;
  QComboBox* mode_ = nullptr;
  QLabel* count_label_ = nullptr;
  QLineEdit* count1_ = nullptr;
  QLabel* dash_ = nullptr;
  QLineEdit* count2_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* sample_ = nullptr;
  QPlainTextEdit* result_ = nullptr;
  QPushButton* files_button_ = nullptr;
  std::vector<std::filesystem::path> files_;
  bool names_only_ = false;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_UI_STRING_INSERTER_WINDOW_H_
